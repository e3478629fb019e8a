// Cached drawing regions: learning, keeping and restoring a bracket's
// pixels, the decisions the trace reports, suspension of ids that keep
// missing, and the cache's bounds. Every frame is also drawn without the
// cache, and both pictures must agree.
#include "jsfx/gfx/builtins/cache.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "../cache_test_rig.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/image.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/builtins/hq.h"

namespace jsfx::test {
namespace {

// Used as a read position and as a rectangle coordinate in the cases below.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// What a panel frame draws; each field is one way a later frame can differ.
struct Panel {
    // The rectangle's red channel. Changing it changes the calls recorded inside the bracket.
    double red = 0.8;
    // The rectangle's left edge. Changing it moves a call inside the bracket.
    double x = 10;
    // Text drawn through string slot 0 inside the bracket.
    std::string label = "Gain";
    // Grey level of the full-frame rectangle drawn before the bracket. It changes only the pixels
    // under the cached region.
    double background = 0.1;
    // When false, the bracket's own drawing becomes the frame's first drawing.
    bool draw_background = true;
    // A pixel read inside the bracket after drawing, at (read_x, read_y).
    bool read = false;
    // A read_dest of -1 reads the framebuffer. The default (15, 10) lies inside the panel's
    // rectangle.
    double read_x = 15, read_y = 10, read_dest = -1;
    // What comes between the rectangle and the disc.
    enum class Inner { nothing, nested_begin, end_of_another_id, no_end } inner = Inner::nothing;
};

// Results of the last panel frame on one side.
struct PanelResult {
    // -1 means this side never reached gfx_cache_end, or never read a pixel.
    double begin = -1, end = -1;
    double read_r = -1, read_g = -1, read_b = -1;
};
// The cached side's results, then the plain side's.
using PanelResults = std::array<PanelResult, 2>;

// A background, then bracket 1 with a rectangle, a disc and a label inside
// the rectangle (2, 2)-(52, 46).
CacheRig::Script panel(const Panel& s, PanelResults* out = nullptr) {
    // The script copies the Panel, so one description can be reused across frames, and it writes
    // results only when `out` is given.
    return [s, out](Program& p) {
        if (s.draw_background) {
            call(p, gfx_set, {s.background});
            call(p, gfx_rect, {0, 0, 1000, 1000});
        }
        // The return value of gfx_cache_begin is stored as PanelResult::begin.
        const double begun = call(p, gfx_cache_begin, {1});
        call(p, gfx_set, {s.red, 0.5, 0.2});
        call(p, gfx_rect, {s.x, 8, 20, 12});
        // These two variants disturb the bracket from inside and make it uncacheable for that
        // frame, as WhatAThirdFrameDecides expects.
        if (s.inner == Panel::Inner::nested_begin) call(p, gfx_cache_begin, {2});
        if (s.inner == Panel::Inner::end_of_another_id) call(p, gfx_cache_end, {2, 0, 0, 64, 48});
        call(p, gfx_hq_disc, {30, 30, 5});
        // The label is drawn through string slot 0 at (8, 30), inside the bracket.
        p.gfx_x = 8, p.gfx_y = 30;
        *p.get_writable_string(0) = s.label;
        call(p, gfx_drawstr, {0});
        double r = -1, g = -1, b = -1;
        if (s.read) {
            // When a pixel is read, gfx_dest is set back to -1 right after, so later calls draw to
            // the framebuffer again.
            p.gfx_x = s.read_x, p.gfx_y = s.read_y, p.gfx_dest = s.read_dest;
            gfx_getpixel(p, &r, &g, &b);
            p.gfx_dest = -1;
        }
        // The no_end variant leaves the bracket open, so no results are written and the case's end
        // stays -1.
        if (s.inner == Panel::Inner::no_end) return;
        // The rectangle 2, 2, 50, 44 is kept as the box (2, 2)-(52, 46), so a box appears to hold
        // two corners with the far edges exclusive.
        const double ended = call(p, gfx_cache_end, {1, 2, 2, 50, 44});
        // Slot 0 takes the side with the cache running and slot 1 the side whose cache is
        // disabled, so the two sides' reads can be compared.
        if (out) (*out)[p.gfx->cache.disabled ? 1 : 0] = {begun, ended, r, g, b};
    };
}

// Runs one frame and returns what the cache traced during it.
std::string traced_frame(CacheRig& rig, const CacheRig::Script& script, int32_t w = 64, int32_t h = 48) {
    // The cache writes its trace lines to stderr, so capturing stderr around one frame yields
    // exactly that frame's trace.
    testing::internal::CaptureStderr();
    rig.frame(script, w, h);
    return testing::internal::GetCapturedStderr();
}

class CacheRegionTest : public testing::Test {
protected:
    // Declared before `rig`, so the trace variable is set before the rig is built and stays set
    // for the whole test.
    ScopedEnv trace_on{"JSFX_GFX_CACHE_TRACE", "1"};
    CacheRig rig;
};

// The first frame with a new id is never cacheable. The second learns nothing. The third matches
// and restores the kept pixels.
TEST_F(CacheRegionTest, LearnKeepThenRestore) {
    PanelResults results;
    const PanelResult& result = results[0];
    const CacheRig::Script script = panel({}, &results);

    // The "3 calls" are the rectangle, the disc and the text. gfx_set does not add to the count.
    EXPECT_EQ(traced_frame(rig, script), "cache 1: drawn live (3 calls, not cacheable)\n");
    EXPECT_EQ(result.end, 0);
    EXPECT_TRUE(rig.sides_agree());

    EXPECT_EQ(traced_frame(rig, script), "cache 1: drawn live (3 calls, nothing kept)\n");
    EXPECT_EQ(result.end, 0);
    EXPECT_TRUE(rig.sides_agree());

    EXPECT_EQ(traced_frame(rig, script), "cache 1: kept (3 calls, 0 pixel reads)\n");
    EXPECT_EQ(result.begin, 1);
    EXPECT_EQ(result.end, 1);
    EXPECT_TRUE(rig.sides_agree());

    // After the three frames the entry for id 1 has one hit, two drawn frames and exactly the
    // rectangle passed to gfx_cache_end.
    const CacheEntry* entry = rig.cached.gfx.cache.find_entry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->hits, 1u);
    EXPECT_EQ(entry->draws, 2u);
    EXPECT_EQ(entry->kept_rects, (std::vector<PixelBox>{{2, 2, 52, 46}}));
}

// Each case gets a fresh rig and two identical default frames, so the third frame alone decides
// what is traced and returned.
TEST_F(CacheRegionTest, WhatAThirdFrameDecides) {
    struct Case {
        const char* name;
        Panel third;
        int32_t width;
        const char* trace;
        double end;
    } cases[] = {
        {"same calls, same background", {}, 64, "cache 1: kept (3 calls, 0 pixel reads)\n", 1},
        {"another colour", {.red = 0.3}, 64, "cache 1: drawn (3 calls, calls changed)\n", 0},
        {"another position", {.x = 12}, 64, "cache 1: drawn (3 calls, calls changed)\n", 0},
        {"another text", {.label = "Mix"}, 64, "cache 1: drawn (3 calls, calls changed)\n", 0},
        {"another background", {.background = 0.2}, 64, "cache 1: drawn live (3 calls, pixels under it changed)\n", 0},
        {"another framebuffer size", {}, 80, "cache 1: drawn live (3 calls, not cacheable)\n", 0},
        {"begun before the frame's first drawing", {.draw_background = false}, 64,
         "cache 1: drawn live (3 calls, not cacheable)\n", 0},
        {"a nested begin", {.inner = Panel::Inner::nested_begin}, 64,
         "cache 1: live (cache begin inside a running record)\ncache 1: drawn live (3 calls, not cacheable)\n", 0},
        {"an end of another id", {.inner = Panel::Inner::end_of_another_id}, 64,
         "cache 1: live (cache end of another id)\ncache 1: drawn live (3 calls, not cacheable)\n", 0},
        {"no end", {.inner = Panel::Inner::no_end}, 64, "cache 1: live (frame ended inside a cache bracket)\n", -1},
    };
    // SCOPED_TRACE tags any failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheRig fresh;
        PanelResults results;
        // The two setup frames are not traced, because only the third frame's trace is compared.
        fresh.frame(panel({}));
        fresh.frame(panel({}));
        EXPECT_EQ(traced_frame(fresh, panel(c.third, &results), c.width), c.trace);
        EXPECT_EQ(results[0].end, c.end);
        EXPECT_TRUE(fresh.sides_agree());
        // Whatever was decided, the next frame of the same drawing agrees too.
        fresh.frame(panel(c.third), c.width);
        EXPECT_TRUE(fresh.sides_agree());
    }
}

// A third end in a row whose calls changed keeps the new result but suspends the id for
// cache_suspend_begins begins.
TEST_F(CacheRegionTest, ChangedCallsKeepTheNewResultAndSuspendTheId) {
    rig.frame(panel({}));
    rig.frame(panel({}));
    // This third frame has changed calls, so it draws, keeps the new result and suspends id 1.
    rig.frame(panel({.red = 0.3}));  // the third end in a row that draws
    const CacheEntry* entry = rig.cached.gfx.cache.find_entry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->kept);
    // Right after the change the suspension is full and the miss count is back to zero.
    EXPECT_EQ(entry->suspend, cache_suspend_begins);
    EXPECT_EQ(entry->misses, 0);

    // Frames where the cache cannot run do not use up the suspension.
    rig.cached.program.gfx_hq = 0;
    // With gfx_hq at 0 every begin returns 0, and the expectation below shows the suspension count
    // does not drop.
    PanelResults results;
    const PanelResult& result = results[0];
    for (int i = 0; i < 5; ++i) rig.frame(panel({.red = 0.3}, &results));
    EXPECT_EQ(result.begin, 0);
    EXPECT_EQ(entry->suspend, cache_suspend_begins);
    rig.cached.program.gfx_hq = 1;

    // During the suspension, begins return 0 and trace nothing, yet both pictures still agree.
    for (int i = 0; i < cache_suspend_begins; ++i) {
        EXPECT_EQ(traced_frame(rig, panel({.red = 0.3}, &results)), "") << i;
        EXPECT_EQ(result.begin, 0) << i;
        EXPECT_TRUE(rig.sides_agree()) << i;
    }
    // The 31st begin records again, and the kept result of the changed calls hits.
    EXPECT_EQ(traced_frame(rig, panel({.red = 0.3}, &results)), "cache 1: kept (3 calls, 0 pixel reads)\n");
    EXPECT_EQ(result.begin, 1);
    EXPECT_TRUE(rig.sides_agree());
}

// Only a running cache gives a begin of 1 and a live record.
TEST_F(CacheRegionTest, BeginsReturnZeroWhileTheCacheCannotRun) {
    struct Case {
        const char* name;
        CacheSetting setting;
        const char* environment;
        double gfx_hq;
        double begin;
    } cases[] = {
        {"on", CacheSetting::on, "0", 1, 1},
        {"off", CacheSetting::off, nullptr, 1, 0},
        {"environment 0", CacheSetting::from_environment, "0", 1, 0},
        {"environment 0ff", CacheSetting::from_environment, "0ff", 1, 0},
        {"environment 1", CacheSetting::from_environment, "1", 1, 1},
        {"environment unset", CacheSetting::from_environment, nullptr, 1, 1},
        {"gfx_hq 0.5", CacheSetting::on, nullptr, 0.5, 0},
        {"gfx_hq 0.6", CacheSetting::on, nullptr, 0.6, 1},
    };
    // Each case closes its bracket and ends its frame before the next case builds a new side.
    for (const Case& c : cases) {
        ScopedEnv env("JSFX_GFX_CACHE", c.environment);
        CacheSide side(c.setting);
        side.program.gfx_hq = c.gfx_hq;
        // A 16 by 16 frame is opened, because gfx_cache_begin is called inside a frame in every
        // test here.
        side.begin(16, 16);
        EXPECT_EQ(call(side.program, gfx_cache_begin, {1}), c.begin) << c.name;
        // The cache holds a record exactly when the begin returned 1.
        EXPECT_EQ(side.gfx.cache.record != nullptr, c.begin == 1) << c.name;
        call(side.program, gfx_cache_end, {1, 0, 0, 16, 16});
        side.end();
    }
}

// A pixel read inside a kept bracket is answered with the colour saved when the frame was kept,
// not with the colour in the framebuffer.
TEST_F(CacheRegionTest, PixelReadsAreAnsweredFromTheKeptFrame) {
    PanelResults results;
    const PanelResult& result = results[0];
    rig.frame(panel({.read = true}));
    rig.frame(panel({.read = true}, &results));
    // `result` is a reference into `results`, so it is copied here before the third frame
    // overwrites it.
    const PanelResult kept = result;
    // The read at (15, 10) falls inside the rectangle drawn with red 0.8, within one 8-bit step.
    EXPECT_NEAR(kept.read_r, 0.8, 1.0 / 255);

    // The framebuffer under the read still holds the background while the
    // calls are skipped; the answer is the colour read when the frame was kept.
    EXPECT_EQ(traced_frame(rig, panel({.read = true}, &results)), "cache 1: kept (4 calls, 1 pixel reads)\n");
    EXPECT_EQ(result.end, 1);
    EXPECT_EQ(result.read_r, kept.read_r);
    EXPECT_EQ(result.read_g, kept.read_g);
    EXPECT_EQ(result.read_b, kept.read_b);
    EXPECT_EQ(result.read_r, results[1].read_r);
    EXPECT_TRUE(rig.sides_agree());
}

// A read from an image is still answered from the kept frame. A framebuffer read outside the kept
// box, or at NaN, sends the bracket live.
TEST_F(CacheRegionTest, ReadsTheKeptFrameCannotAnswerDrawForReal) {
    struct Case {
        const char* name;
        double x, y, dest;
        const char* trace;
    } cases[] = {
        {"an image, anywhere", 100, 100, 0, "cache 1: kept (4 calls, 1 pixel reads)\n"},
        {"outside the rectangles", 60, 47, -1,
         "cache 1: live (a pixel read the kept frame cannot answer)\ncache 1: drawn live (4 calls, size changed)\n"},
        {"at a NaN position", nan_value, 10, -1,
         "cache 1: live (a pixel read the kept frame cannot answer)\ncache 1: drawn live (4 calls, size changed)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheRig fresh;
        // Image 0 is given a 4 by 4 size on both sides, so reads with dest 0 have a real image
        // behind them.
        for (CacheSide* side : {&fresh.cached, &fresh.plain}) set_image_dim(side->program, 0, 4, 4);
        const Panel s{.read = true, .read_x = c.x, .read_y = c.y, .read_dest = c.dest};
        PanelResults results;
        fresh.frame(panel(s));
        fresh.frame(panel(s));
        EXPECT_EQ(traced_frame(fresh, panel(s, &results)), c.trace);
        EXPECT_TRUE(fresh.sides_agree());
        // Whichever path was taken, each colour channel must match the plain side's. The member
        // pointers walk over the three fields.
        for (auto channel : {&PanelResult::read_r, &PanelResult::read_g, &PanelResult::read_b}) {
            EXPECT_EQ(results[0].*channel, results[1].*channel);
        }
    }
}

// With gfx_a at 0 the rectangle inside the bracket leaves no mark. The third frame drops the
// background, which makes the bracket hold the frame's first drawing.
TEST_F(CacheRegionTest, AReadBeforeTheFramesFirstDrawingIsReal) {
    // A bracket that leaves no mark, over a grey background. Without the
    // background, the frame's first drawing is the bracket's, which clears
    // the framebuffer to black first, though the grey under the bracket
    // still equals what it was when the frame was kept.
    std::array<double, 2> reads{};
    // Reads land in index 0 on the cached side and index 1 on the plain side.
    const auto script = [&reads](bool background) {
        return [&reads, background](Program& p) {
            if (background) {
                call(p, gfx_set, {0.5});
                call(p, gfx_rect, {0, 0, 64, 48});
            }
            call(p, gfx_cache_begin, {1});
            p.gfx_a = 0;
            call(p, gfx_rect, {10, 10, 4, 4});
            double r = -1, g, b;
            p.gfx_x = 12, p.gfx_y = 12;
            gfx_getpixel(p, &r, &g, &b);
            // Indexed by whether this side's cache is disabled, as in panel().
            reads[p.gfx->cache.disabled ? 1 : 0] = r;
            call(p, gfx_cache_end, {1, 0, 0, 30, 30});
        };
    };
    // Two frames with the background come first, then the third frame drops it.
    rig.frame(script(true));
    rig.frame(script(true));
    // The trace is not checked here: the test compares what the two sides read and whether the
    // pictures agree.
    rig.frame(script(false));
    EXPECT_EQ(reads[1], 0) << "cleared to black by the rectangle";
    EXPECT_EQ(reads[0], reads[1]);
    EXPECT_TRUE(rig.sides_agree());
}

// The inner begin and the end of another id both return 0, and neither touches the outer bracket.
TEST_F(CacheRegionTest, BracketsDoNotNestAndEndsMustMatch) {
    const CacheRig::Script nested = [](Program& p) {
        call(p, gfx_rect, {0, 0, 64, 48});
        // On the plain side begins always return 0, so the expected value follows `disabled`.
        EXPECT_EQ(call(p, gfx_cache_begin, {1}), p.gfx->cache.disabled ? 0 : 1);
        EXPECT_EQ(call(p, gfx_cache_begin, {2}), 0);
        call(p, gfx_set, {0.5});
        call(p, gfx_rect, {4, 4, 8, 8});
        // The record of id 1 stays while the cache runs, and stays null on the plain side.
        EXPECT_EQ(call(p, gfx_cache_end, {2, 0, 0, 64, 48}), 0);
        EXPECT_EQ(p.gfx->cache.record != nullptr, !p.gfx->cache.disabled) << "an end of another id leaves it";
        call(p, gfx_cache_end, {1, 0, 0, 64, 48});
    };
    // The disturbance makes id 1 uncacheable every time, so all three frames trace the same line,
    // counting only the 8 by 8 rectangle.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(traced_frame(rig, nested), "cache 1: drawn live (1 calls, not cacheable)\n") << frame;
        EXPECT_TRUE(rig.sides_agree()) << frame;
    }
}

// A call that draws past the given rectangles is traced with its extent, and the bracket is then
// not kept.
TEST_F(CacheRegionTest, DrawingOutsideTheRectanglesIsTracedAndNotKept) {
    const CacheRig::Script escaping = [](Program& p) {
        call(p, gfx_rect, {0, 0, 64, 48});
        call(p, gfx_cache_begin, {7});
        call(p, gfx_rect, {4, 4, 8, 8});
        // This line reaches x = 40, past the 20 by 20 rectangle given to gfx_cache_end.
        call(p, gfx_line, {10, 10, 40, 12});
        call(p, gfx_cache_end, {7, 0, 0, 20, 20});
    };
    rig.frame(escaping);
    EXPECT_EQ(traced_frame(rig, escaping),
              "cache 7: drawing call 1 (kind 1 '' 10 10 40 12 at 0,0) at [8,8)-[43,15) is outside the rectangles\n"
              "cache 7: drawn live (2 calls, not cacheable)\n");
    // The entry exists after these frames, but holds no kept result.
    EXPECT_FALSE(rig.cached.gfx.cache.find_entry(7)->kept);
    EXPECT_TRUE(rig.sides_agree());
}

// Restoring the bracket must repeat the image drawing, split into the same two disc passes as when
// it was drawn, because the framebuffer rectangle comes between them.
TEST_F(CacheRegionTest, ARestoredRegionRedoesItsImageDrawingAsItWasDrawn) {
    // Two anti-aliased discs of one style into an image, composited apart
    // because a framebuffer call came between them.
    const CacheRig::Script script = [](Program& p) {
        call(p, gfx_rect, {0, 0, 64, 48});
        call(p, gfx_cache_begin, {3});
        p.gfx_dest = 1;
        call(p, gfx_set, {0.2, 0.2, 0.2, 1, 0, 1});
        call(p, gfx_rect, {0, 0, 12, 12});
        p.gfx_r = 0.9, p.gfx_g = 0.5, p.gfx_b = 0.1, p.gfx_a = 0.6;
        call(p, gfx_hq_disc, {5, 5, 4});
        p.gfx_dest = -1;
        call(p, gfx_rect, {4, 4, 6, 6});
        p.gfx_dest = 1;
        call(p, gfx_hq_disc, {7, 6, 4});
        p.gfx_dest = -1;
        p.gfx_x = p.gfx_y = 20;
        call(p, gfx_blit, {1, 1, 0});
        call(p, gfx_cache_end, {3, 0, 0, 40, 40});
    };
    // Image 1 is made 12 by 12 on both sides before any frame draws into it.
    for (CacheSide* side : {&rig.cached, &rig.plain}) set_image_dim(side->program, 1, 12, 12);
    rig.frame(script);
    rig.frame(script);
    // The five calls are two image rectangles and discs around one framebuffer rectangle, and the
    // blit.
    EXPECT_EQ(traced_frame(rig, script), "cache 3: kept (5 calls, 0 pixel reads)\n");
    EXPECT_TRUE(rig.sides_agree());
}

// cache_end_rects reads x, y, w, h groups, aligns them to whole pixels and clips them to the 64 by
// 48 frame. For example, 10.7, 3, 5.9, 2 comes out as x 10, width 5: (10, 3)-(15, 5). A NaN or
// huge group covers the whole frame.
TEST(CacheEndRectsTest, IntegerAlignedAndClipped) {
    struct Case {
        std::vector<double> values;
        std::vector<PixelBox> rects;
    } cases[] = {
        {{10.7, 3, 5.9, 2}, {{10, 3, 15, 5}}},
        {{10, 3, 0, 1}, {{9, 3, 11, 4}}},     // a width of 0 covers x - 1 and x
        {{10, 3, -3, 1}, {{6, 3, 11, 4}}},    // columns 6..10
        {{-5, -5, 10, 10}, {{0, 0, 5, 5}}},   // clipped
        {{nan_value, 0, 1, 1}, {{0, 0, 64, 48}}},
        {{0, 0, 1e300, 1e300}, {{0, 0, 64, 48}}},
        {{70, 0, 5, 5}, {}},                  // wholly outside: dropped
        {{1, 1, 2, 2, 9, 9, 9}, {{1, 1, 3, 3}}},  // an incomplete group is ignored
    };
    // The values are copied so that `args` can point at modifiable doubles, the same form the
    // builtins receive.
    for (const Case& c : cases) {
        std::vector<double> values = c.values;
        std::vector<double*> args;
        for (double& v : values) args.push_back(&v);
        EXPECT_EQ(cache_end_rects(static_cast<int>(args.size()), args.data(), 64, 48), c.rects) << values[0];
    }
}

// Id 0 is touched again before the table fills, so eviction removes id 1, the oldest entry
// untouched since, and id 0 survives.
TEST(CacheBoundsTest, EntriesAreGivenUpLeastRecentlyUsedFirst) {
    CacheSide side(CacheSetting::on);
    side.begin(16, 16);
    // All ids are begun and ended within one frame, 40 more than the table holds.
    for (int id = 0; id < static_cast<int>(max_cache_entries) + 40; ++id) {
        call(side.program, gfx_cache_begin, {double(id)});
        call(side.program, gfx_cache_end, {double(id), 0, 0, 4, 4});
        if (id == static_cast<int>(max_cache_entries) - 6) {
            // Id 0 is used again just before the cache fills, so it stays.
            call(side.program, gfx_cache_begin, {0});
            call(side.program, gfx_cache_end, {0, 0, 0, 4, 4});
        }
    }
    side.end();
    // However many ids were used, the entry count stops at max_cache_entries.
    EXPECT_EQ(side.gfx.cache.entry_count(), max_cache_entries);
    EXPECT_NE(side.gfx.cache.find_entry(0), nullptr);
    EXPECT_EQ(side.gfx.cache.find_entry(1), nullptr);
    EXPECT_NE(side.gfx.cache.find_entry(max_cache_entries + 39), nullptr);
}

// One more rectangle than max_cache_rects makes the bracket uncacheable, and none of its
// rectangles are stored.
TEST(CacheBoundsTest, TooManyRectanglesAreNotLearnt) {
    ScopedEnv trace_on("JSFX_GFX_CACHE_TRACE", "1");
    const CacheRig::Script many = [](Program& p) {
        call(p, gfx_rect, {0, 0, 64, 48});
        call(p, gfx_cache_begin, {3});
        call(p, gfx_rect, {1, 1, 2, 2});
        std::vector<double> values{3};
        // The id comes first, followed by max_cache_rects + 1 full-frame groups.
        for (size_t i = 0; i <= max_cache_rects; ++i) values.insert(values.end(), {0, 0, 64, 48});
        std::vector<double*> args;
        for (double& v : values) args.push_back(&v);
        // gfx_cache_end is called directly with a pointer array built at run time, because the
        // number of arguments is computed.
        gfx_cache_end(p, static_cast<int>(args.size()), args.data());
    };
    CacheRig rig;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(traced_frame(rig, many), "cache 3: drawn live (1 calls, not cacheable)\n") << frame;
    }
    // No rectangles are remembered from the oversized end.
    EXPECT_TRUE(rig.cached.gfx.cache.find_entry(3)->last_rects.empty());
    EXPECT_TRUE(rig.sides_agree());
}

// Six ids each try to keep full-frame pixels for two frames. The byte budget holds, with the least
// recently used id evicted.
TEST(CacheBoundsTest, KeptPixelsStayWithinTheByteBudget) {
    // Each id keeps a whole 2048 by 1024 frame twice over (before and after
    // drawing): 16 MiB, so only four fit.
    constexpr int32_t w = 2048, h = 1024;
    constexpr int ids = 6;
    CacheSide side(CacheSetting::on);
    for (int frame = 0; frame < 2; ++frame) {
        side.begin(w, h);
        call(side.program, gfx_rect, {0, 0, w, h});
        for (int id = 0; id < ids; ++id) {
            call(side.program, gfx_cache_begin, {double(id)});
            call(side.program, gfx_rect, {1, 1, 2, 2});
            call(side.program, gfx_cache_end, {double(id), 0, 0, w, h});
        }
        side.end();
    }
    // The total kept pixel bytes never go above max_cache_pixel_bytes.
    EXPECT_LE(side.gfx.cache.pixel_bytes(), max_cache_pixel_bytes);
    EXPECT_FALSE(side.gfx.cache.find_entry(0)->kept) << "the least recently used gave way";
    EXPECT_TRUE(side.gfx.cache.find_entry(ids - 1)->kept);
}

// A record that grows past its byte limit switches to live drawing by replaying what it held, and
// it is not kept.
TEST(CacheBoundsTest, ARecordPastItsByteLimitGoesLiveAndIsNotKept) {
    ScopedEnv trace_on("JSFX_GFX_CACHE_TRACE", "1");
    // The same first calls as the kept frame, so the record starts not live
    // and going live replays them; then far more.
    const auto flood = [](int calls) {
        return [calls](Program& p) {
            call(p, gfx_rect, {0, 0, 64, 48});
            call(p, gfx_cache_begin, {4});
            for (int i = 0; i < calls; ++i) {
                call(p, gfx_set, {(i % 7) / 7.0});
                call(p, gfx_rect, {double(i % 60), double(i % 44), 3, 3});
            }
            call(p, gfx_cache_end, {4, 0, 0, 64, 48});
        };
    };
    CacheRig rig;
    // Two small frames make id 4 known, so the large third frame starts as a matching record
    // rather than live.
    rig.frame(flood(10));
    rig.frame(flood(10));
    // 100000 rectangles overflow the record. The trace counts only the rectangles, since gfx_set
    // is not counted.
    const std::string trace = traced_frame(rig, flood(100000));
    EXPECT_EQ(trace, "cache 4: live (too much drawing to record)\ncache 4: drawn live (100000 calls, not cacheable)\n");
    EXPECT_TRUE(rig.sides_agree());
}

}  // namespace
}  // namespace jsfx::test
