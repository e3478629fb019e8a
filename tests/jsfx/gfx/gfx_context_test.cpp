// The frame protocol the view drives, the lazy clear, and the shared drawing
// rules (target, colour, blend and blit modes, font selection, input queue).
#include "jsfx/gfx/gfx_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>

#include "jsfx/gfx/image/pixel_ops.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

// Non-finite and huge values run through most cases below, because every drawing variable is a
// double the script can set to anything.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// A value no clear colour in these cases produces, written into pixel (0, 0) so a test can tell
// whether a later frame overwrote it.
constexpr uint32_t marker = 0x12345678;

// The drawing-style variables a frame start sets or keeps, compared in one go.
struct StyleVars {
    double r, g, b, a, a2, mode, dest, texth;
    bool operator==(const StyleVars&) const = default;
};

// Gathers the eight style variables so one EXPECT_EQ compares them all and PrintTo shows every
// value when they differ.
StyleVars style_of(const Program& p) {
    return {p.gfx_r, p.gfx_g, p.gfx_b, p.gfx_a, p.gfx_a2, p.gfx_mode, p.gfx_dest, p.gfx_texth};
}

void PrintTo(const StyleVars& v, std::ostream* os) {
    *os << "rgb " << v.r << "," << v.g << "," << v.b << " a " << v.a << " a2 " << v.a2 << " mode " << v.mode
        << " dest " << v.dest << " texth " << v.texth;
}

class GfxContextTest : public testing::Test {
protected:
    GfxContextTest() { program.gfx = &gfx; }

    // An empty frame: begin_frame alone sets the variables, resizes and maybe clears, and
    // end_frame closes it without any drawing.
    void frame(int32_t w, int32_t h, double scale = 1) {
        gfx.begin_frame(program, w, h, scale);
        gfx.end_frame();
    }
    // A frame in which @gfx makes one drawing call into the framebuffer.
    void drawing_frame(int32_t w, int32_t h) {
        gfx.begin_frame(program, w, h, 1);
        gfx.touch_bitmap(gfx.dest_bitmap(program, true), program);
        gfx.end_frame();
    }
    uint32_t pixel(int x = 0, int y = 0) const { return get_pixel(gfx.framebuffer, x, y); }
    // The slot then owns the new bitmap; the returned pointer stays valid only until the slot is
    // replaced.
    Bitmap* make_image(int slot, int w = 4, int h = 4) {
        gfx.images[slot] = std::make_unique<MemBitmap>(w, h);
        return gfx.images[slot].get();
    }

    test::TestProgram program;
    GfxContext gfx;
};

TEST_F(GfxContextTest, NewContext) {
    // A fresh context has no framebuffer yet, but its cache sink already exists at 1 by 1, so
    // redirected writes always have somewhere to go.
    EXPECT_EQ(gfx.framebuffer_width(), 0);
    EXPECT_EQ(gfx.framebuffer_height(), 0);
    EXPECT_EQ(gfx.framebuffer_bits(), nullptr);
    EXPECT_EQ(gfx.cache.sink.width(), 1);
    EXPECT_EQ(gfx.cache.sink.height(), 1);
    EXPECT_EQ(gfx.window_state, 7);
    EXPECT_EQ(gfx.current_font_index, -1);
    EXPECT_EQ(gfx.ui_scale, 1);
    EXPECT_FALSE(gfx.vars_initialised);
    EXPECT_FALSE(gfx.framebuffer_cleared);
    EXPECT_FALSE(gfx.hq_pending());
    for (const auto& image : gfx.images) EXPECT_EQ(image, nullptr);
}

TEST_F(GfxContextTest, FirstFrameInitialisesTheVariables) {
    program.gfx_r = program.gfx_g = program.gfx_b = 0.3;
    program.gfx_a = program.gfx_a2 = 0.2;
    program.gfx_mode = 5;
    program.gfx_dest = 3;
    program.mouse_cap = program.mouse_wheel = program.mouse_hwheel = 9;
    program.gfx_clear = 255;
    gfx.push_char('a');
    gfx.set_key_down(65, true);

    // On the first frame every style variable is overwritten, whatever the script left there, and
    // input state is zeroed.
    gfx.begin_frame(program, 30, 20, 1);
    EXPECT_EQ(style_of(program), (StyleVars{1, 1, 1, 1, 1, 0, -1, 8}));
    EXPECT_EQ(program.gfx_w, 30);
    EXPECT_EQ(program.gfx_h, 20);
    EXPECT_EQ(program.mouse_cap, 0);
    EXPECT_EQ(program.mouse_wheel, 0);
    EXPECT_EQ(program.mouse_hwheel, 0);
    EXPECT_TRUE(gfx.typed_chars.empty());  // keys from before the first frame are forgotten
    EXPECT_TRUE(gfx.keys_down.empty());
    EXPECT_TRUE(gfx.framebuffer_cleared);
    EXPECT_EQ(gfx.framebuffer_width(), 30);
    // Width 30 gives a row span of 32, so row padding beyond the width must be allowed for when
    // stepping through rows.
    EXPECT_EQ(gfx.framebuffer_row_span(), 32);
    // gfx_clear 255 puts its low byte in the red channel, so the first frame clears to 0x00FF0000.
    EXPECT_EQ(pixel(29, 19), 0x00FF0000u);
    gfx.end_frame();
}

TEST_F(GfxContextTest, LaterFramesKeepTheScriptsStyle) {
    frame(10, 10);
    program.gfx_r = 0.25, program.gfx_g = 0.5, program.gfx_b = 0.75;
    program.gfx_mode = 1, program.gfx_x = 3, program.gfx_y = 4;
    program.gfx_a = program.gfx_a2 = 0.5;
    program.gfx_dest = 7;
    gfx.push_char('a');
    // This second frame is not the first one, so the queued character survives, unlike the keys
    // pressed before the first frame.
    frame(10, 10);
    // Colour, mode and pen stay; opacity, alpha and target are reset.
    EXPECT_EQ(style_of(program), (StyleVars{0.25, 0.5, 0.75, 1, 1, 1, -1, 8}));
    EXPECT_EQ(program.gfx_x, 3);
    EXPECT_EQ(program.gfx_y, 4);
    EXPECT_EQ(gfx.typed_chars.size(), 1u);
}

struct LazyClearCase {
    const char* name;
    int second_w, second_h;  // the first frame is 8 by 6
    double clear;
    bool draws;
    uint32_t pixel;  // at (0, 0) after the second frame; the first left `marker` there
    bool cleared;
};

// The first frame leaves marker at (0, 0); each case then shows whether the second frame's clear
// value, size change and drawing overwrite it.
TEST_F(GfxContextTest, LazyClear) {
    // Clear values are truncated toward zero (255.9 acts as 255, -0.5 as 0) and saturate at
    // 0x00FFFFFF; -1 or below, NaN and -inf never clear, yet framebuffer_cleared still turns true
    // once drawing starts. A resize always yields black pixels when the value would not clear.
    const LazyClearCase cases[] = {
        {"same size, no drawing", 8, 6, 0, false, marker, false},
        {"same size, black", 8, 6, 0, true, 0x00000000, true},
        {"red", 8, 6, 255, true, 0x00FF0000, true},
        {"green", 8, 6, 65280, true, 0x0000FF00, true},
        {"blue", 8, 6, 16711680, true, 0x000000FF, true},
        {"bytes swapped", 8, 6, 0x123456, true, 0x00563412, true},
        {"fraction", 8, 6, 255.9, true, 0x00FF0000, true},
        {"just above -1", 8, 6, -0.5, true, 0x00000000, true},
        {"-1 never clears", 8, 6, -1, true, marker, true},
        {"below -1", 8, 6, -7, true, marker, true},
        {"NaN never clears", 8, 6, nan_value, true, marker, true},
        {"infinity saturates", 8, 6, inf, true, 0x00FFFFFF, true},
        {"1e300 saturates", 8, 6, 1e300, true, 0x00FFFFFF, true},
        {"-inf never clears", 8, 6, -inf, true, marker, true},
        {"resized to 0", 9, 6, -1, false, 0x00000000, true},
        {"resized, NaN", 8, 7, nan_value, false, 0x00000000, true},
        {"resized to red", 9, 6, 255, false, 0x00FF0000, true},
        {"resized and drawn", 9, 6, 65280, true, 0x0000FF00, true},
    };
    for (const LazyClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new context per case, so no cleared flag or framebuffer carries over between cases.
        GfxContext context;
        program.gfx_clear = 0;
        context.begin_frame(program, 8, 6, 1);
        context.end_frame();
        context.framebuffer.bits()[0] = marker;

        program.gfx_clear = c.clear;
        context.begin_frame(program, c.second_w, c.second_h, 1);
        if (c.draws) context.touch_bitmap(context.dest_bitmap(program, true), program);
        context.end_frame();
        EXPECT_EQ(get_pixel(context.framebuffer, 0, 0), c.pixel);
        EXPECT_EQ(context.framebuffer_cleared, c.cleared);
    }
}

// The clear happens on the first touch of the framebuffer only; the marker written after it must
// survive the second touch.
TEST_F(GfxContextTest, OnlyTheFirstDrawingOfAFrameClears) {
    program.gfx_clear = 0;
    frame(4, 4);
    gfx.begin_frame(program, 4, 4, 1);
    EXPECT_FALSE(gfx.framebuffer_cleared);
    gfx.touch_bitmap(make_image(0), program);  // drawing into an image leaves the framebuffer alone
    EXPECT_FALSE(gfx.framebuffer_cleared);
    gfx.touch_bitmap(&gfx.framebuffer, program);
    EXPECT_TRUE(gfx.framebuffer_cleared);
    gfx.framebuffer.bits()[0] = marker;
    gfx.touch_bitmap(&gfx.framebuffer, program);
    EXPECT_EQ(pixel(), marker);
    gfx.end_frame();
    // drawing_count counts touches per bitmap: two on the framebuffer, one on image 0.
    EXPECT_EQ(gfx.cache.drawing_count(&gfx.framebuffer), 2u);
    EXPECT_EQ(gfx.cache.drawing_count(gfx.images[0].get()), 1u);
}

struct SizeCase {
    int32_t w, h;
    double gfx_w, gfx_h;
    bool resized;
};

TEST_F(GfxContextTest, FramebufferFollowsTheViewSize) {
    // A zero or negative side makes the framebuffer 0 by 0; it counts as resized only when the
    // previous size differed, so repeating 0 by 11 or going to -5 by -5 is not a resize.
    const SizeCase steps[] = {
        {20, 10, 20, 10, true}, {20, 10, 20, 10, false}, {21, 10, 21, 10, true}, {21, 11, 21, 11, true},
        {0, 11, 0, 0, true},    {0, 11, 0, 0, false},    {-5, -5, 0, 0, false},  {INT32_MAX, 1, 0, 0, true},
        {INT32_MAX, 1, 0, 0, true},  // refused again each frame: the sizes still differ
        {5, 5, 5, 5, true},
    };
    for (const SizeCase& s : steps) {
        SCOPED_TRACE(testing::Message() << s.w << " by " << s.h);
        frame(s.w, s.h);
        EXPECT_EQ(program.gfx_w, s.gfx_w);
        EXPECT_EQ(program.gfx_h, s.gfx_h);
        EXPECT_EQ(gfx.framebuffer_cleared, s.resized);
        EXPECT_EQ(gfx.framebuffer_width(), s.gfx_w);
        EXPECT_EQ(gfx.framebuffer_height(), s.gfx_h);
    }
}

TEST_F(GfxContextTest, ScaleAndRetina) {
    // gfx_ext_retina 0 means the script did not ask for scaling, so it stays 0 even at scale 2.
    frame(10, 10, 2);
    EXPECT_EQ(program.gfx_ext_retina, 0);  // 0 stays 0
    EXPECT_EQ(gfx.ui_scale, 2);
    program.gfx_ext_retina = 1;
    frame(10, 10, 2);
    EXPECT_EQ(program.gfx_ext_retina, 2);
    // Scale 0 falls back to 1 and sets gfx_ext_retina to 0, while the non-finite scales below keep
    // ui_scale at 1 and leave gfx_ext_retina at the 1 written before them.
    frame(10, 10, 0);
    EXPECT_EQ(gfx.ui_scale, 1);
    EXPECT_EQ(program.gfx_ext_retina, 0);
    program.gfx_ext_retina = 1;
    for (double bad : {nan_value, inf, -inf}) {
        frame(10, 10, bad);
        EXPECT_EQ(gfx.ui_scale, 1);
        EXPECT_EQ(program.gfx_ext_retina, 1);
    }
}

TEST_F(GfxContextTest, HqIsReadAtTheFrameStart) {
    program.gfx_hq = 1;
    gfx.begin_frame(program, 4, 4, 1);
    EXPECT_TRUE(gfx.hq_on);
    program.gfx_hq = 0;  // inside @gfx: no effect until the next frame
    EXPECT_TRUE(gfx.hq_on);
    gfx.end_frame();
    frame(4, 4);
    EXPECT_FALSE(gfx.hq_on);
    // 0.5, NaN and -inf all read as off; infinity reads as on.
    for (double v : {0.5, nan_value, -inf}) {
        program.gfx_hq = v;
        frame(4, 4);
        EXPECT_FALSE(gfx.hq_on) << v;
    }
    program.gfx_hq = inf;
    frame(4, 4);
    EXPECT_TRUE(gfx.hq_on);
}

TEST_F(GfxContextTest, TextHeightFollowsTheSelectedFont) {
    frame(4, 4);
    // The text height comes from the selected slot's height and is published into gfx_texth at
    // frame start; it falls back to 8 when the slot's height is 0 or no slot is selected.
    gfx.fonts[3].height = 14;
    gfx.current_font_index = 3;
    frame(4, 4);
    EXPECT_EQ(program.gfx_texth, 14);
    EXPECT_EQ(gfx.current_font_height(), 14);
    EXPECT_EQ(gfx.current_font(), nullptr);  // slot has a height but no font object
    gfx.fonts[3].font = std::make_unique<CachedFont>();
    EXPECT_EQ(gfx.current_font(), gfx.fonts[3].font.get());

    gfx.fonts[3].height = 0;  // making its system font failed
    frame(4, 4);
    EXPECT_EQ(program.gfx_texth, 8);
    EXPECT_EQ(gfx.current_font(), nullptr);

    gfx.current_font_index = -1;
    frame(4, 4);
    EXPECT_EQ(program.gfx_texth, 8);
    EXPECT_EQ(gfx.current_font_height(), 0);
}

struct DestCase {
    double dest;
    int expected;  // -1 framebuffer, 0..1023 image slot, -2 none
};

TEST_F(GfxContextTest, TargetFromGfxDest) {
    frame(4, 4);
    make_image(0);
    make_image(5);
    make_image(1023);
    // Any value above -2 and below 0 names the framebuffer (-1.999 and -0.5 alike); 0 up to below
    // 1024 truncates to a slot, which must hold an image (6 is empty); 2^32 + 5 must not wrap
    // round to slot 5.
    const DestCase cases[] = {
        {-1, -1},     {-1.5, -1},        {-0.5, -1},       {-1.999, -1}, {-2, -2},    {nan_value, -2},
        {-inf, -2},   {0, 0},            {5.9, 5},         {1023.9, 1023}, {1024, -2}, {6, -2},
        {inf, -2},    {1e300, -2},       {-1e300, -2},     {4294967296.0 + 5, -2},
    };
    for (const DestCase& c : cases) {
        program.gfx_dest = c.dest;
        Bitmap* expected = c.expected == -1 ? &gfx.framebuffer
                           : c.expected >= 0 ? gfx.images[c.expected].get()
                                             : nullptr;
        // Reading and writing pick the same target here because no cache record is active.
        EXPECT_EQ(gfx.dest_bitmap(program, true), expected) << c.dest;
        EXPECT_EQ(gfx.dest_bitmap(program, false), expected) << c.dest;
    }
}

// While a cache record exists but is not live, writes to the framebuffer land in the 1 by 1 sink
// and reads still see the real framebuffer; once live is set, writes reach the framebuffer again.
TEST_F(GfxContextTest, CacheRecordThatIsNotLiveDrawsIntoTheSink) {
    frame(4, 4);
    gfx.cache.record = std::make_unique<CacheRecord>();
    program.gfx_dest = -1;
    EXPECT_EQ(gfx.dest_bitmap(program, true), &gfx.cache.sink);
    EXPECT_EQ(gfx.dest_bitmap(program, false), &gfx.framebuffer);  // reads see the real bitmap
    program.gfx_dest = 9;  // names nothing: no sink either
    EXPECT_EQ(gfx.dest_bitmap(program, true), nullptr);
    gfx.cache.record->live = true;
    program.gfx_dest = -1;
    EXPECT_EQ(gfx.dest_bitmap(program, true), &gfx.framebuffer);
}

TEST_F(GfxContextTest, CurrentColor) {
    struct {
        double v;
        int channel;
    } cases[] = {{1, 255}, {0.999, 254}, {0.5, 127}, {-0.2, 0},    {7, 255},   {0, 0},
                 {nan_value, 0}, {inf, 255}, {-inf, 0}, {1e300, 255}, {-1e300, 0}};
    for (const auto& c : cases) {
        program.gfx_r = c.v, program.gfx_g = 0, program.gfx_b = 1, program.gfx_a2 = 0.5;
        EXPECT_EQ(GfxContext::current_color(program), make_pixel(127, c.channel, 0, 255)) << c.v;
        // The second half varies gfx_a2 instead of the red value, so the same clamping table also
        // covers it.
        program.gfx_r = 0, program.gfx_a2 = c.v;
        EXPECT_EQ(GfxContext::current_color(program), make_pixel(c.channel, 0, 0, 255)) << c.v;
    }
}

TEST_F(GfxContextTest, BlendAndBlitModes) {
    struct {
        double gfx_mode;
        int blend;
        int blit_from_image;
        int blit_from_framebuffer;
    } cases[] = {
        {0, 0, 0x10100, 0x100},     {1, 1, 0x10101, 0x101},      {0x10, 1, 0x10101, 0x101},
        {0x20, 2, 0x10102, 0x102},  {0x30, 3, 0x10103, 0x103},   {0x40, 4, 0x10104, 0x104},
        {0x50, 5, 0x10105, 0x105},  {0x61, 1, 0x10101, 0x101},   {0x100, 0, 0x10100, 0x100},
        {0x60, 0, 0x10100, 0x100},  {2, 0, 0x100, 0x100},        {4, 0, 0x10000, 0},
        {6, 0, 0, 0},               {0x37.8p0, 3, 3, 3},         {nan_value, 0, 0x10100, 0x100},
        {inf, 1, 1, 1},             {1e300, 1, 1, 1},      {-inf, 0, 0x10100, 0x100},
        {-1, 1, 0x00001, 1},
    };
    for (const auto& c : cases) {
        program.gfx_mode = c.gfx_mode;
        EXPECT_EQ(GfxContext::current_blend_mode(program), c.blend) << c.gfx_mode;
        EXPECT_EQ(GfxContext::blit_mode(program, false), c.blit_from_image) << c.gfx_mode;
        EXPECT_EQ(GfxContext::blit_mode(program, true), c.blit_from_framebuffer) << c.gfx_mode;
    }
}

TEST_F(GfxContextTest, TypedCharactersKeepTheNewest256) {
    frame(4, 4);
    // After 300 pushes only the newest 256 are kept, so the front is 300 - 256 + 1 = 45.
    for (int i = 1; i <= 300; ++i) gfx.push_char(i);
    ASSERT_EQ(gfx.typed_chars.size(), 256u);
    EXPECT_EQ(gfx.typed_chars.front(), 45);
    EXPECT_EQ(gfx.typed_chars.back(), 300);
}

TEST_F(GfxContextTest, HeldKeysAndWindowState) {
    // keys_down is a set: pressing 65 twice stores it once, and releasing 67, which was never
    // down, changes nothing.
    gfx.set_key_down(65, true);
    gfx.set_key_down(65, true);
    gfx.set_key_down(66, true);
    gfx.set_key_down(67, false);
    gfx.set_key_down(65, false);
    EXPECT_EQ(gfx.keys_down, (std::set<int32_t>{66}));

    // The state starts at 7; with the first and third flags set it reads 11, and with none it
    // reads 1.
    gfx.set_window_state(true, false, true);
    EXPECT_EQ(gfx.window_state, 11);
    gfx.set_window_state(false, false, false);
    EXPECT_EQ(gfx.window_state, 1);
}

// The variable is read when the context is constructed, so each case builds a new context after
// setting it; only a leading '0' disables the cache, hence " 0" and the empty string leave it on.
TEST(GfxContextEnvironmentTest, CacheDisabledWhenTheVariableStartsWithZero) {
    const char* saved = std::getenv("JSFX_GFX_CACHE");
    const std::string saved_value = saved ? saved : "";
    struct {
        const char* value;
        bool disabled;
    } cases[] = {{nullptr, false}, {"0", true}, {"0ff", true}, {"1", false}, {"", false}, {" 0", false}};
    for (const auto& c : cases) {
        if (c.value) {
            setenv("JSFX_GFX_CACHE", c.value, 1);
        } else {
            unsetenv("JSFX_GFX_CACHE");
        }
        EXPECT_EQ(GfxContext().cache.disabled, c.disabled) << (c.value ? c.value : "(unset)");
    }
    // The previous value is put back so later tests in the process see the environment they
    // started with.
    if (saved) {
        setenv("JSFX_GFX_CACHE", saved_value.c_str(), 1);
    } else {
        unsetenv("JSFX_GFX_CACHE");
    }
}

}  // namespace
}  // namespace jsfx
