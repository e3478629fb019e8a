// A frame recorded first, as a view records its idle frames: a frame that
// repeats the last one leaves the framebuffer as it is, and whatever could
// make the same calls draw another picture makes the frame draw. Each case
// holds the recorded side against a side that draws every frame.
#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "../cache_test_rig.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/hq.h"
#include "jsfx/gfx/builtins/text.h"

namespace jsfx::test {
namespace {

using Script = std::function<void(Program&)>;

// An opaque background over the whole framebuffer, then `more`.
Script on_background(Script more) {
    return [more](Program& p) {
        call(p, gfx_set, {0.2, 0.3, 0.4});
        call(p, gfx_rect, {0, 0, 64, 48});
        more(p);
    };
}

// Sloped lines drawn in one batch, as the hit display draws its outlines.
Script line_batch(double aa) {
    return on_background([aa](Program& p) {
        call(p, gfx_set, {1, 0.8, 0.1, 0.7});
        const LineValues lines[] = {{2, 3, 30, 17}, {30, 17, 41, 40}, {41, 40, 60, 5}};
        gfx_lines_values(p, std::span<const LineValues>(lines), aa);
    });
}

Script small_rect(double x) {
    return [x](Program& p) {
        call(p, gfx_set, {1, 1, 1, 0.5});
        call(p, gfx_rect, {x, 4, 10, 8});
    };
}

// Text at a fixed place; the pen starts each frame at the origin, so the
// frame's calls do not depend on where the last frame's text ended.
Script text_line() {
    const Script text = on_background([](Program& p) {
        *p.get_writable_string(0) = "Ab1";
        call(p, gfx_setfont, {1});
        p.gfx_x = 5, p.gfx_y = 10;
        call(p, gfx_drawstr, {0});
    });
    return [text](Program& p) {
        p.gfx_x = p.gfx_y = 0;
        text(p);
    };
}

void define_font(Program& p, double flags) {
    *p.get_writable_string(1) = "Liberation Sans";
    call(p, gfx_setfont, {1, 1, 11, flags});
}

TEST(FrameRecordTest, RepeatsOnlyWhatWouldDrawTheSamePicture) {
    struct Case {
        const char* name;
        Script first;  // drawn until it repeats
        std::function<void(Program&)> between;  // on both sides, outside any frame
        Script next;
        bool repeated;
    } cases[] = {
        {"the same frame", line_batch(1), nullptr, line_batch(1), true},
        {"a line of a batch without anti-aliasing", line_batch(1), nullptr, line_batch(0), false},
        {"a line of a batch moved", line_batch(1), nullptr,
         on_background([](Program& p) {
             call(p, gfx_set, {1, 0.8, 0.1, 0.7});
             const LineValues lines[] = {{2, 3, 30, 17}, {30, 17, 41, 41}, {41, 41, 60, 5}};
             gfx_lines_values(p, std::span<const LineValues>(lines), 1);
         }),
         false},
        {"another colour", line_batch(1), nullptr,
         on_background([](Program& p) {
             call(p, gfx_set, {1, 0.8, 0.2, 0.7});
             call(p, gfx_line, {2, 3, 30, 17, 1});
         }),
         false},
        {"fewer calls", line_batch(1), nullptr, on_background([](Program&) {}), false},
        {"more calls", on_background([](Program&) {}), nullptr, line_batch(1), false},
        {"drawing between the frames", line_batch(1), [](Program& p) { call(p, gfx_rect, {10, 10, 5, 5}); },
         line_batch(1), false},
        {"another clear colour under a first call that leaves pixels", small_rect(3),
         [](Program& p) { p.gfx_clear = 0x00ff40; }, small_rect(3), false},
        {"the same clear under a first call that leaves pixels", small_rect(3), nullptr, small_rect(3), true},
        {"the font defined anew, bold at the same size", text_line(), [](Program& p) { define_font(p, 'b'); },
         text_line(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheRig rig;
        rig.cached.reuse = FrameReuse::when_repeated;
        for (CacheSide* side : {&rig.cached, &rig.plain}) define_font(side->program, 0);
        // The first frame is drawn on a new framebuffer, the second stored.
        rig.frame(c.first);
        rig.frame(c.first);
        const size_t kept_batches = rig.cached.gfx.hq_batches.batch_count();
        rig.frame(c.first);
        ASSERT_EQ(rig.cached.frames_reused, 1) << "the first frame repeated";
        EXPECT_EQ(rig.cached.gfx.hq_batches.batch_count(), kept_batches) << "a repeat keeps the kept batches";
        if (c.between) {
            for (CacheSide* side : {&rig.cached, &rig.plain}) c.between(side->program);
        }
        rig.frame(c.next);
        EXPECT_TRUE(rig.sides_agree());
        EXPECT_EQ(rig.cached.frames_reused == 2, c.repeated);
        if (c.repeated) {
            EXPECT_FALSE(rig.cached.gfx.framebuffer_cleared) << "the view has nothing new to look for";
        }
        // The frame after is compared with the one just drawn.
        rig.frame(c.next);
        EXPECT_TRUE(rig.sides_agree()) << "the frame after";
        EXPECT_EQ(rig.cached.frames_reused, c.repeated ? 3 : 2);
    }
}

}  // namespace
}  // namespace jsfx::test
