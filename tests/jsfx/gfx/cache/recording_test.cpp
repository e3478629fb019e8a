// Recording drawing calls while a cache record runs: the pixel box each call
// gets, what a record that is not live skips and what still runs, what makes
// it go live (and that going live leaves the picture as if nothing had been
// skipped), and what the record's hash is sensitive to.
#include "jsfx/gfx/cache/recording.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../cache_test_rig.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/image.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/builtins/hq.h"

namespace jsfx::test {
namespace {

// A quiet NaN. It checks that a call with a NaN coordinate gets `unbounded_box` instead of a box
// built from garbage numbers.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Replaces whatever record the context held with a fresh, empty one, so each case starts with no
// boxes, calls or hash. The returned reference lives only until the next `start_record`. A live
// record draws as it records. One that is not live skips drawing until something forces it live.
CacheRecord& start_record(GfxContext& gfx, bool live) {
    gfx.cache.record = std::make_unique<CacheRecord>();
    gfx.cache.record->live = live;
    return *gfx.cache.record;
}

// `gfx_drawnumber` takes its arguments by pointer, so they are copied into locals here, which lets
// callers pass literals. Its return value is passed through.
double draw_number(Program& p, double n, double digits) { return gfx_drawnumber(p, &n, &digits); }

// Fills pixel (x, 0) of image 0 with grey level v (alpha 0, as a new image holds).
void draw_into_image(Program& p, double v, double x) {
    p.gfx_r = p.gfx_g = p.gfx_b = v, p.gfx_a = 1, p.gfx_a2 = 0, p.gfx_dest = 0;
    call(p, gfx_rect, {x, 0, 1, 1});
    // Puts the framebuffer back as the destination, so the caller's next calls, such as a blit of
    // image 0, draw to the screen again.
    p.gfx_dest = -1;
}

// Each test gets a side with the cache on, begun at 64x48, with image 0 sized 8x4 as a blit
// source. `p` is declared after `side`, so it binds to an already constructed program. Swapping
// the two members would bind it too early.
class CacheRecordingTest : public testing::Test {
protected:
    // `begin` must come first, because `set_image_dim` works on the context it sets up.
    CacheRecordingTest() {
        side.begin(64, 48);
        set_image_dim(p, 0, 8, 4);
    }

    CacheSide side{CacheSetting::on};
    Program& p = side.program;
};

TEST_F(CacheRecordingTest, BoxesOfTheDrawingCalls) {
    // Points of an area: x at cells 0.., y at cells 100...
    const double xs[] = {1, 5, 9}, ys[] = {2, 8, 3};
    for (int i = 0; i < 3; ++i) p.memory[i] = xs[i], p.memory[100 + i] = ys[i];

    struct Case {
        const char* name;
        std::function<void(Program&)> draw;
        PixelBox box;
    } cases[] = {
        {"rect, floored corner and size", [](Program& q) { call(q, gfx_rect, {10.5, 20.2, 5.7, 3}); }, {9, 19, 17, 25}},
        {"rect, absent height", [](Program& q) { call(q, gfx_rect, {0, 0, 2}); }, {-1, -1, 4, 2}},
        {"gradrect", [](Program& q) { call(q, gfx_gradrect, {10.5, 20.2, 5.7, 3, 1, 1, 1, 1}); }, {9, 19, 17, 25}},
        {"line", [](Program& q) { call(q, gfx_line, {1, 2, 11, 7}); }, {-1, 0, 14, 10}},
        {"lineto, from the pen", [](Program& q) { call(q, gfx_lineto, {30, 40}); }, {1, 2, 33, 43}},
        {"circle", [](Program& q) { call(q, gfx_circle, {20, 20, 5}); }, {13, 13, 28, 28}},
        {"arc", [](Program& q) { call(q, gfx_arc, {20, 20, 5, 0, 1}); }, {13, 13, 28, 28}},
        {"triangle, unpaired value ignored", [](Program& q) { call(q, gfx_triangle, {0, 0, 10, 0, 5, 8, 99}); },
         {-2, -2, 13, 11}},
        {"roundrect", [](Program& q) { call(q, gfx_roundrect, {5, 6, 20, 10, 3}); }, {3, 4, 28, 19}},
        {"hq line, width widens", [](Program& q) { call(q, gfx_hq_line, {0, 0, 10, 0, 4}); }, {-5, -5, 16, 6}},
        {"hq line, no width", [](Program& q) { call(q, gfx_hq_line, {0, 0, 10, 0}); }, {-3, -3, 14, 4}},
        {"hq arc", [](Program& q) { call(q, gfx_hq_arc, {20, 20, 5, 0, 1, 2}); }, {11, 11, 30, 30}},
        {"hq rrect", [](Program& q) { call(q, gfx_hq_rrect, {5, 6, 20, 10, 3}); }, {3, 4, 28, 19}},
        {"hq disc", [](Program& q) { call(q, gfx_hq_disc, {20, 20, 5}); }, {13, 13, 28, 28}},
        {"hq area, base and pad", [](Program& q) { call(q, gfx_hq_area, {0, 100, 3, 10, -2}); }, {-4, -3, 15, 16}},
        {"blit at the pen, scaled", [](Program& q) { call(q, gfx_blit, {0, 2, 0}); }, {1, 2, 22, 15}},
        {"blit with destination", [](Program& q) { call(q, gfx_blit, {0, 1, 0, 0, 0, 8, 4, 10, 20, 30, 5}); },
         {8, 18, 43, 28}},
        {"NaN coordinate", [](Program& q) { call(q, gfx_line, {nan_value, 0, 1, 1}); }, unbounded_box},
        {"huge coordinate", [](Program& q) { call(q, gfx_line, {0, 0, 1e300, 1}); }, {-2, -2, 1000000000, 4}},
    };
    // Each case gets a new live record, and the pen is put at (3, 4). Lineto and blit start from
    // the pen. For example, lineto to (30, 40) spans 3..30 by 4..40 and is expected as {1, 2, 33,
    // 43}. The rect case floors 10.5, 20.2 and 5.7 to 10, 20 and 5, so it covers 10..15 by 20..23,
    // expected as {9, 19, 17, 25}.
    for (const Case& c : cases) {
        CacheRecord& record = start_record(side.gfx, true);
        p.gfx_x = 3, p.gfx_y = 4, p.gfx_dest = -1;
        c.draw(p);
        // Exactly one box per call, and `box_calls` pairs it with the index of the call that made
        // it, here the first.
        ASSERT_EQ(record.boxes.size(), 1u) << c.name;
        EXPECT_EQ(record.boxes[0], c.box) << c.name;
        EXPECT_EQ(record.box_calls, (std::vector<size_t>{0})) << c.name;
    }
}

// Drawing into an image gives no framebuffer box. The rotated blit, at rotation 0.5, gets an empty
// box and sets `rotated_blit`. The image that was drawn into and the image that was only resized
// both land in `drawn_images`.
TEST_F(CacheRecordingTest, ImageDrawingAndRotatedBlitsHaveNoBox) {
    CacheRecord& record = start_record(side.gfx, true);
    p.gfx_dest = 0;
    call(p, gfx_rect, {0, 0, 2, 2});
    p.gfx_dest = -1;
    set_image_dim(p, 5, 2, 2);
    call(p, gfx_blit, {0, 1, 0.5});
    EXPECT_EQ(record.boxes, (std::vector<PixelBox>{{}})) << "only the blit draws into the framebuffer";
    // The resize counts as a recorded call, so the blit is call 2: rect into the image is 0, the
    // resize is 1, the blit is 2.
    EXPECT_EQ(record.box_calls, (std::vector<size_t>{2}));
    EXPECT_TRUE(record.rotated_blit);
    EXPECT_EQ(record.drawn_images, (std::set<int32_t>{0, 5}));
}

// A text call's box runs from the pen where it starts to the pen where it ends, down to the text
// height. A right or bottom argument beyond that extent widens it.
TEST_F(CacheRecordingTest, TextBoxesSpanFromStartToEnd) {
    struct Case {
        const char* name;
        std::function<void(Program&)> draw;
        double right, bottom;  // beyond the text's own extent, when above it
    } cases[] = {
        {"drawstr", [](Program& q) { call(q, gfx_drawstr, {0}); }, 0, 0},
        {"drawstr with right and bottom", [](Program& q) { call(q, gfx_drawstr, {0, 0, 100, 50}); }, 100, 50},
        {"drawnumber", [](Program& q) { draw_number(q, 3.14159, 2); }, 0, 0},
    };
    *p.get_writable_string(0) = "abc";
    for (const Case& c : cases) {
        CacheRecord& record = start_record(side.gfx, true);
        p.gfx_x = 10, p.gfx_y = 20;
        c.draw(p);
        const double end_x = p.gfx_x;
        ASSERT_GT(end_x, 10) << c.name;
        // The larger of the text's own end and the argument wins. For drawstr with {0, 0, 100,
        // 50}, "abc" from x 10 ends well before 100, so the box reaches 100. The bottom is 50
        // unless 20 plus `gfx_texth` goes past it.
        const double right = std::max(end_x, c.right), bottom = std::max(20.0 + p.gfx_texth, c.bottom);
        ASSERT_EQ(record.boxes.size(), 1u) << c.name;
        EXPECT_EQ(record.boxes[0], box_around(10, 20, right, bottom, 4)) << c.name;
        // None of these calls leaves a pending text box behind.
        EXPECT_EQ(record.text_box, -1) << c.name;
    }
}

// Both sides get the same background, but only the cached side has a record, and that record is
// not live. The same calls then run on both sides. Any pen or image difference after the calls
// comes from skipping.
TEST_F(CacheRecordingTest, ARecordThatIsNotLiveSkipsDrawingButKeepsThePenAndImagesRight) {
    CacheRig rig;
    for (CacheSide* s : {&rig.cached, &rig.plain}) {
        s->begin(64, 48);
        call(s->program, gfx_rect, {0, 0, 64, 48});
    }
    // A snapshot of all 64x48 pixels after the background, to check later that the skipped calls
    // wrote nothing.
    const std::vector<uint32_t> background(rig.cached.gfx.framebuffer_bits(),
                                           rig.cached.gfx.framebuffer_bits() + 64 * 48);
    start_record(rig.cached.gfx, false);
    for (CacheSide* s : {&rig.cached, &rig.plain}) {
        Program& q = s->program;
        q.gfx_x = 5, q.gfx_y = 6;
        call(q, gfx_set, {0.5, 0.2, 0.1});
        // Even skipped, lineto returns its usual value and moves the pen. Scripts that read it see
        // no difference.
        EXPECT_EQ(call(q, gfx_lineto, {30, 40}), 30);
        *q.get_writable_string(0) = "text";
        call(q, gfx_drawstr, {0});
        draw_number(q, 12.5, 1);
        set_image_dim(q, 3, 7, 5);
    }
    const std::vector<uint32_t> now(rig.cached.gfx.framebuffer_bits(), rig.cached.gfx.framebuffer_bits() + 64 * 48);
    EXPECT_EQ(now, background) << "nothing reached the framebuffer";
    EXPECT_EQ(rig.cached.program.gfx_x, rig.plain.program.gfx_x);
    EXPECT_EQ(rig.cached.program.gfx_y, rig.plain.program.gfx_y);
    ASSERT_NE(rig.cached.gfx.images[3], nullptr);
    EXPECT_EQ(rig.cached.gfx.images[3]->width(), 7) << "image resizes still run";
    EXPECT_EQ(rig.cached.gfx.cache.drawing_count(&rig.cached.gfx.cache.sink), 2u) << "text went to the sink";
    // Five calls ran, but `gfx_set` only changes drawing variables and is not recorded. Lineto,
    // drawstr, drawnumber and the resize make four.
    EXPECT_EQ(rig.cached.gfx.cache.record->calls.size(), 4u);
}

// Each trigger must make the not-live record go live and replay what it skipped. With the trace
// variable set, it must write exactly one reason line to stderr. Before the record, image 2 is
// drawn into on both sides. During it, image 0 is drawn into and blitted from, and image 2 is
// blitted from. This sets up the "resized after drawing into it" and "resized after a blit from
// it" triggers.
TEST_F(CacheRecordingTest, GoingLiveReplaysWhatWasSkipped) {
    ScopedEnv trace_on("JSFX_GFX_CACHE_TRACE", "1");
    struct Case {
        const char* name;
        std::function<void(Program&)> trigger;
        const char* trace;
        bool uncacheable;
    } cases[] = {
        {"a blit from the framebuffer", [](Program& q) { call(q, gfx_blit, {-1, 0.5, 0}); },
         "cache 0: live (blit from the framebuffer)\n", true},
        {"an image resized after drawing into it", [](Program& q) { set_image_dim(q, 0, 16, 16); },
         "cache 0: live (image resized after drawing into it)\n", false},
        {"an image resized after a blit from it", [](Program& q) { set_image_dim(q, 2, 3, 3); },
         "cache 0: live (image resized after a blit from it)\n", false},
        {"gfx_loadimg",
         [](Program& q) {
             // The call itself is the trigger. Its result and what it loads are not checked.
             double slot = 1, file = 0;
             gfx_loadimg(q, &slot, &file);
         },
         "cache 0: live (gfx_loadimg)\n", true},
        {"a font defined", [](Program& q) { call(q, gfx_setfont, {1, 1, 13}); }, "cache 0: live (font defined)\n",
         false},
        {"a pixel read with nothing kept",
         [](Program& q) {
             double r, g, b;
             q.gfx_x = 20, q.gfx_y = 20;
             gfx_getpixel(q, &r, &g, &b);
         },
         "cache 0: live (a pixel read the kept frame cannot answer)\n", false},
        {"a pixel read of an empty slot between two discs of one style",
         [](Program& q) {
             // The read targets slot 5, which was never sized, so it finds no pixels. It sits
             // between two discs of the same style, and the trace still shows the record going
             // live.
             call(q, gfx_hq_disc, {30, 20, 6});
             double r, g, b;
             q.gfx_dest = 5;
             gfx_getpixel(q, &r, &g, &b);  // reads nothing, so composites nothing
             q.gfx_dest = -1;
             call(q, gfx_hq_disc, {33, 22, 6});
         },
         "cache 0: live (a pixel read the kept frame cannot answer)\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheRig rig;
        for (CacheSide* s : {&rig.cached, &rig.plain}) {
            s->begin(64, 48);
            call(s->program, gfx_rect, {0, 0, 64, 48});
            set_image_dim(s->program, 0, 8, 8);
            set_image_dim(s->program, 2, 6, 6);
            s->program.gfx_dest = 2;
            call(s->program, gfx_rect, {1, 1, 4, 4});
            s->program.gfx_dest = -1;
            *s->program.get_writable_string(1) = "Liberation Sans";
        }
        // The record starts only after setup, so the background and image 2's rect are really
        // drawn on both sides.
        start_record(rig.cached.gfx, false);
        // Stderr is captured before the calls so the trace is caught. The rect after the trigger
        // must not add a second line, so going live happens once.
        testing::internal::CaptureStderr();
        for (CacheSide* s : {&rig.cached, &rig.plain}) {
            Program& q = s->program;
            call(q, gfx_set, {0.9, 0.4, 0.1, 0.7});
            call(q, gfx_rect, {4, 4, 20, 10});
            call(q, gfx_hq_disc, {30, 20, 6});
            q.gfx_x = 2, q.gfx_y = 30;
            call(q, gfx_lineto, {50, 44});
            q.gfx_dest = 0;
            call(q, gfx_circle, {4, 4, 3, 1});
            q.gfx_dest = -1;
            call(q, gfx_blit, {0, 2, 0});
            q.gfx_x = 40, q.gfx_y = 30;
            call(q, gfx_blit, {2, 1, 0});
            call(q, gfx_set, {0.2, 0.8, 0.3});
            c.trigger(q);
            call(q, gfx_rect, {40, 2, 10, 10});
            // Ends the frame on each side before the pictures are compared.
            s->end();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.trace);
        ASSERT_NE(rig.cached.gfx.cache.record, nullptr);
        EXPECT_TRUE(rig.cached.gfx.cache.record->live);
        // Only the framebuffer blit and `gfx_loadimg` mark the record uncacheable. The other
        // triggers just make it go live.
        EXPECT_EQ(rig.cached.gfx.cache.record->uncacheable, c.uncacheable);
        EXPECT_TRUE(rig.sides_agree());
    }
}

// Arguments beyond the usual counts appear here: a triangle of seven points plus one unpaired
// value, a 16-value gradrect, and an hq line with 9 values. Two different texts and six area
// points also come in. All of it must survive being skipped and then replayed.
TEST_F(CacheRecordingTest, GoingLiveReplaysLongArgumentListsTextsAndPoints) {
    // Calls whose arguments do not fit a recorded call, several texts and
    // the points of areas, all skipped and then replayed.
    CacheRig rig;
    for (CacheSide* s : {&rig.cached, &rig.plain}) {
        s->begin(64, 48);
        call(s->program, gfx_rect, {0, 0, 64, 48});
        *s->program.get_writable_string(0) = "first";
        *s->program.get_writable_string(1) = "a second, longer text";
        // Area points for `gfx_hq_area` {0, 10, 6, ...}: x at cells 0..5 and y at cells 10..15.
        // For example, point 2 is (22, 38).
        for (int k = 0; k < 6; ++k) s->program.memory[k] = 4 + 9 * k, s->program.memory[10 + k] = 30 + (k % 3) * 4;
    }
    start_record(rig.cached.gfx, false);
    for (CacheSide* s : {&rig.cached, &rig.plain}) {
        Program& q = s->program;
        call(q, gfx_set, {0.8, 0.3, 0.2, 0.9});
        call(q, gfx_triangle, {2, 2, 20, 3, 30, 10, 28, 20, 15, 24, 4, 18, 1, 9, 99});
        call(q, gfx_gradrect, {34, 2, 20, 12, 0.1, 0.2, 0.3, 1, 0.01, 0.02, 0, 0, 0, 0.01, 0.03, 0});
        q.gfx_x = 2, q.gfx_y = 26;
        call(q, gfx_drawstr, {0});
        call(q, gfx_hq_area, {0, 10, 6, 46, 1.5});
        q.gfx_x = 30, q.gfx_y = 14;
        call(q, gfx_drawstr, {1, 1, 62, 24});
        call(q, gfx_hq_line, {1, 46, 62, 40, 2, 0, 7, 7, 7});
    }
    EXPECT_FALSE(rig.sides_agree()) << "the record skipped its drawing";
    // Nothing is kept, so a pixel read makes the record go live.
    for (CacheSide* s : {&rig.cached, &rig.plain}) {
        double r, g, b;
        s->program.gfx_x = 1, s->program.gfx_y = 1;
        gfx_getpixel(s->program, &r, &g, &b);
        s->end();
    }
    // Once the pixel read forces the record live, the replay must rebuild every skipped call
    // exactly.
    EXPECT_TRUE(rig.sides_agree());
}

// The record's hash of one call, computed from its documented layout: FNV-1a
// steps over the kind's number, the argument count and values, the text's
// bytes and length, the points, the ten drawing variables, the font slot and
// the font generation.
uint64_t reference_call_hash(uint32_t kind, const std::vector<double>& args, const std::string& text,
                             const std::vector<double>& points, const GfxState& s) {
    // The 64-bit FNV-1a offset basis and prime. It xors before it multiplies. Each step folds in a
    // whole 64-bit value, except that text is stepped one byte at a time.
    uint64_t h = 0xcbf29ce484222325ull;
    const auto step = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
    step(kind);
    step(args.size());
    // Doubles hash by their bit pattern. So 0.0 and -0.0 hash apart, and a NaN hashes by its bits.
    for (const double v : args) step(std::bit_cast<uint64_t>(v));
    for (const char c : text) step(static_cast<uint8_t>(c));
    step(text.size());
    for (const double v : points) step(std::bit_cast<uint64_t>(v));
    for (const double v : {s.r, s.g, s.b, s.a, s.a2, s.mode, s.dest, s.x, s.y, s.texth}) step(std::bit_cast<uint64_t>(v));
    // Widened through a signed type first, so a slot of -1 steps as all ones rather than as 2^32 -
    // 1.
    step(static_cast<uint64_t>(int64_t{s.font_index}));
    step(0);  // no font defined yet
    return h;
}

// With one call per record, the record's hash must equal the reference hash of that call under its
// kind number. For the area, the points come in pairs from cells 0.. and 100..: (1, 2), (5, 8),
// (9, 3).
TEST_F(CacheRecordingTest, EachKindHashesUnderItsNumber) {
    const double xs[] = {1, 5, 9}, ys[] = {2, 8, 3};
    for (int i = 0; i < 3; ++i) p.memory[i] = xs[i], p.memory[100 + i] = ys[i];
    *p.get_writable_string(0) = "abc";
    struct Case {
        uint32_t kind;
        std::function<void(Program&)> draw;
        std::vector<double> args;
        std::string text = {};
        std::vector<double> points = {};
    } cases[] = {
        {0, [](Program& q) { call(q, gfx_rect, {1, 2, 3, 4}); }, {1, 2, 3, 4}},
        {1, [](Program& q) { call(q, gfx_line, {1, 2, 3, 4, 0}); }, {1, 2, 3, 4, 0}},
        {2, [](Program& q) { call(q, gfx_lineto, {5, 6}); }, {5, 6}},
        {3, [](Program& q) { call(q, gfx_circle, {20, 20, 5}); }, {20, 20, 5}},
        {4, [](Program& q) { call(q, gfx_arc, {20, 20, 5, 0, 1}); }, {20, 20, 5, 0, 1}},
        {5, [](Program& q) { call(q, gfx_triangle, {0, 0, 10, 0, 5, 8}); }, {0, 0, 10, 0, 5, 8}},
        {6, [](Program& q) { call(q, gfx_roundrect, {5, 6, 20, 10, 3}); }, {5, 6, 20, 10, 3}},
        {7, [](Program& q) { call(q, gfx_gradrect, {1, 2, 3, 4, .1, .2, .3, 1, 0, 0, 0, .5, 0, 0, 0, 0}); },
         {1, 2, 3, 4, .1, .2, .3, 1, 0, 0, 0, .5, 0, 0, 0, 0}},
        {8, [](Program& q) { call(q, gfx_drawstr, {0}); }, {0}, "abc"},
        {9, [](Program& q) { draw_number(q, 3.5, 1); }, {3.5, 1}},
        {12, [](Program& q) { call(q, gfx_hq_line, {0, 0, 10, 0, 4}); }, {0, 0, 10, 0, 4}},
        {13, [](Program& q) { call(q, gfx_hq_arc, {20, 20, 5, 0, 1, 2}); }, {20, 20, 5, 0, 1, 2}},
        {14, [](Program& q) { call(q, gfx_hq_rrect, {5, 6, 20, 10, 3}); }, {5, 6, 20, 10, 3}},
        {15, [](Program& q) { call(q, gfx_hq_disc, {20, 20, 5}); }, {20, 20, 5}},
        {16, [](Program& q) { call(q, gfx_hq_area, {0, 100, 3, 10}); }, {0, 100, 3, 10}, "", {1, 2, 5, 8, 9, 3}},
    };
    for (const Case& c : cases) {
        CacheRecord& record = start_record(side.gfx, true);
        p.gfx_x = 3, p.gfx_y = 4, p.gfx_dest = -1, p.gfx_a = 0.75;
        // The drawing state is taken before the call. Lineto and the text calls move the pen, and
        // the hash uses the state they were called with.
        const GfxState state = snapshot_gfx_state(side.gfx, p);
        c.draw(p);
        EXPECT_EQ(record.hash, reference_call_hash(c.kind, c.args, c.text, c.points, state)) << "kind " << c.kind;
    }
}

// Each case runs twice on its own new side, plain and with one difference. The two record hashes
// must match exactly when `same` holds.
TEST_F(CacheRecordingTest, WhatTheHashIsSensitiveTo) {
    // Each case draws its calls twice, on fresh contexts: plainly and with
    // one thing changed (the variant). `before` runs ahead of the record.
    using Step = std::function<void(CacheSide&, bool variant)>;
    struct Case {
        const char* name;
        Step before, during;
        bool same;
    } cases[] = {
        {"the same calls", nullptr, [](CacheSide& s, bool) { call(s.program, gfx_rect, {1, 2, 3, 4}); }, true},
        {"an argument", nullptr, [](CacheSide& s, bool v) { call(s.program, gfx_rect, {1, 2, 3, v ? 5. : 4.}); },
         false},
        {"gfx_a",
         nullptr,
         [](CacheSide& s, bool v) {
             s.program.gfx_a = v ? 0.9 : 1;
             call(s.program, gfx_rect, {1, 2, 3, 4});
         },
         false},
        {"the font slot",
         nullptr,
         [](CacheSide& s, bool v) {
             // Only the slot changes, and no text is drawn, so any difference can only come from
             // the hashed font slot.
             s.gfx.current_font_index = v ? 2 : -1;
             call(s.program, gfx_rect, {1, 2, 3, 4});
         },
         false},
        {"the text",
         nullptr,
         [](CacheSide& s, bool v) {
             *s.program.get_writable_string(0) = v ? "abd" : "abc";
             call(s.program, gfx_drawstr, {0});
         },
         false},
        {"a font slot defined anew earlier", [](CacheSide& s, bool v) { if (v) call(s.program, gfx_setfont, {1, 1, 9}); },
         [](CacheSide& s, bool) { call(s.program, gfx_rect, {1, 2, 3, 4}); }, false},
        {"a blit source drawn into earlier",
         [](CacheSide& s, bool v) {
             if (!v) return;
             s.program.gfx_dest = 0;
             call(s.program, gfx_rect, {0, 0, 1, 1});
             s.program.gfx_dest = -1;
         },
         [](CacheSide& s, bool) { call(s.program, gfx_blit, {0, 1, 0}); }, false},
        // Drawing into the source in the record hashes 0 for its draw count,
        // but the pixels it had before still count.
        {"a blit source drawn into in the record, and before without a change",
         [](CacheSide& s, bool v) { if (v) draw_into_image(s.program, 0, 0); },
         [](CacheSide& s, bool) {
             draw_into_image(s.program, 1, 1);
             call(s.program, gfx_blit, {0, 1, 0});
         },
         true},
        {"a blit source drawn into in the record, and before with a change",
         [](CacheSide& s, bool v) { if (v) draw_into_image(s.program, 0.5, 0); },
         [](CacheSide& s, bool) {
             draw_into_image(s.program, 1, 1);
             call(s.program, gfx_blit, {0, 1, 0});
         },
         false},
        {"a blit source of another size", [](CacheSide& s, bool v) { set_image_dim(s.program, 0, 8, v ? 5 : 4); },
         [](CacheSide& s, bool) { call(s.program, gfx_blit, {0, 1, 0}); }, false},
        {"a pixel read elsewhere",
         nullptr,
         [](CacheSide& s, bool v) {
             // Pixel reads are hashed as well: the same read one pixel over gives another hash.
             double r, g, b;
             s.program.gfx_x = v ? 3 : 2;
             gfx_getpixel(s.program, &r, &g, &b);
         },
         false},
    };
    *p.get_writable_string(1) = "Liberation Sans";
    for (const Case& c : cases) {
        uint64_t hashes[2];
        for (const bool variant : {false, true}) {
            // A new side per run, so nothing from the other run, such as fonts, images or an
            // earlier record, can leak in.
            CacheSide s(CacheSetting::on);
            s.begin(64, 48);
            set_image_dim(s.program, 0, 8, 4);
            *s.program.get_writable_string(1) = "Liberation Sans";
            if (c.before) c.before(s, variant);
            start_record(s.gfx, true);
            c.during(s, variant);
            // Read right after the calls under test, while the record is still on the context,
            // before `end()` finishes the frame.
            hashes[variant] = s.gfx.cache.record->hash;
            s.end();
        }
        EXPECT_EQ(hashes[0] == hashes[1], c.same) << c.name;
    }
}

}  // namespace
}  // namespace jsfx::test
