// Text in system fonts (font slots resolved through fontconfig and drawn
// with FreeType). Which font a face name finds depends on the machine, so
// these tests check metrics and placement, not the pixels of glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/text/font_slot.h"
#include "../gfx_builtin_fixture.h"

namespace jsfx {
namespace {

// Opaque black; ink() treats pixels of this value as untouched background unless told otherwise.
constexpr uint32_t black = 0xFF000000;
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Packs a style string into one number in base 256, first character most significant: letters("B")
// is 66 and letters("ab") is 97 × 256 + 98 = 24930. The empty string gives 0, which use_font
// passes when no style is wanted.
double letters(const char* s) {
    double v = 0;
    for (const char* c = s; *c; ++c) v = v * 256 + static_cast<unsigned char>(*c);
    return v;
}

// Pixel count and inclusive bounding box of every pixel that differs from the background. The
// bounds start inverted so that the first pixel found sets all four, and they stay inverted when
// count is 0.
struct Ink {
    int count = 0;
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;  // inclusive
    // Returns twice the centre, so an odd span keeps its half pixel as an integer.
    int centre_x2() const { return left + right; }
    int centre_y2() const { return top + bottom; }
};

class FontTextTest : public test::GfxBuiltinTest {
protected:
    // Every test starts on a 400 × 120 frame. Tests call frame again between cases so that each
    // ink() scan sees only the latest drawing.
    FontTextTest() { frame(400, 120); }

    // Defines and selects slot 1 as Arial of the size and style letters.
    void use_font(double size, const char* style = "") {
        // ASSERT inside a void helper returns only from the helper, so a failed definition does
        // not stop the calling test.
        ASSERT_EQ(call(gfx_setfont, {1, text("Arial", 1), size, letters(style)}), 1);
    }
    std::pair<double, double> measure(const std::string& s) {
        // Measures through string slot 5. Both outputs start at -1, so a call that writes nothing
        // shows up as a negative size.
        double id = text(s, 5), w = -1, h = -1;
        gfx_measurestr(program, &id, &w, &h);
        return {w, h};
    }
    // Draws from string slot 6 with the pen at (x, y). The tests read the pen position afterwards
    // as the advance.
    void draw(const std::string& s, double x, double y) {
        program.gfx_x = x, program.gfx_y = y;
        call(gfx_drawstr, {text(s, 6)});
    }
    // Like draw, but also passes the flags and the box's right and bottom edges. The box's left
    // and top are the pen position.
    void draw_in_box(const std::string& s, double x, double y, double flags, double right, double bottom) {
        program.gfx_x = x, program.gfx_y = y;
        call(gfx_drawstr, {text(s, 6), flags, right, bottom});
    }
    Ink ink(uint32_t background = black) const {
        Ink out;
        for (int y = 0; y < gfx.framebuffer.height(); ++y) {
            for (int x = 0; x < gfx.framebuffer.width(); ++x) {
                if (pixel(x, y) == background) continue;
                ++out.count;
                out.left = std::min(out.left, x), out.right = std::max(out.right, x);
                out.top = std::min(out.top, y), out.bottom = std::max(out.bottom, y);
            }
        }
        return out;
    }
};

// Slot 1 is stored at index 0 of gfx.fonts, and its height is the requested size in pixels.
TEST_F(FontTextTest, SlotHeightIsTheSize) {
    use_font(14);
    EXPECT_EQ(gfx.fonts[0].height, 14);
    EXPECT_EQ(gfx.current_font_index, 0);
    EXPECT_EQ(program.gfx_texth, 14);
    gfx.begin_frame(program, 400, 120, 1);
    EXPECT_EQ(program.gfx_texth, 14) << "a frame start takes the selected slot's height";
    EXPECT_EQ(measure("Hello").second, 14);

    // Defining the slot again with the same face, size and style leaves font_generation unchanged.
    // Reselecting it with one argument after switching to slot 0 does not change it either.
    const uint64_t generation = gfx.cache.font_generation;
    use_font(14);
    EXPECT_EQ(gfx.cache.font_generation, generation);
    call(gfx_setfont, {0});
    EXPECT_EQ(call(gfx_setfont, {1}), 1) << "a defined slot is selected again without a definition";
    EXPECT_EQ(program.gfx_texth, 14);
    EXPECT_EQ(gfx.cache.font_generation, generation);
}

TEST_F(FontTextTest, SmallAndHostileSizes) {
    struct Case {
        double size;
        int32_t height;     // the slot's height and gfx_texth
        double line_height; // what measuring one line gives
    };
    // 2.7 becomes height 2; 0, 0.9 and NaN become 1; ±1e300 and infinity saturate at the int32
    // limits; -20 stays -20 in the table, but the slot still holds at least 1. A line then
    // measures 12 for sizes below 1, the magnitude for negatives (-20 measures 20), and never more
    // than 1024.
    const Case cases[] = {
        {1, 1, 1},       {0, 1, 12},  {0.9, 1, 12},        {nan_value, 1, 12},     {-20, -20, 20},
        {2.7, 2, 2},     {1e300, INT32_MAX, 1024},         {-1e300, INT32_MIN, 1024},
        {std::numeric_limits<double>::infinity(), INT32_MAX, 1024},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(call(gfx_setfont, {1, text("Arial", 1), c.size}), 1) << c.size;
        EXPECT_EQ(gfx.fonts[0].height, std::max(c.height, 1)) << c.size;
        EXPECT_EQ(program.gfx_texth, std::max(c.height, 1)) << c.size;
        const auto [w, h] = measure("Wg");
        EXPECT_EQ(h, c.line_height) << c.size;
        EXPECT_GE(w, 0) << c.size;
        // Two characters may take at most 8192 pixels of width, so even the saturated sizes give a
        // bounded measurement.
        EXPECT_LE(w, 2 * 4 * 1024) << c.size;
        // Drawing runs at every size as well; nothing about its ink is asserted.
        draw("Wg", 5, 5);
    }
}

// The width gfx_measurestr reports is exactly how far gfx_drawstr moves the
// pen, and the ink stays within it (give or take a pixel of overhang).
TEST_F(FontTextTest, MeasuredWidthIsTheDrawnAdvance) {
    use_font(14);
    // The strings mix plain ASCII, non-ASCII byte sequences, a doubled space and digits with
    // punctuation; each one must still advance the pen.
    for (const char* s : {"Hello", "Preset name", "\xd0\x98\xd0\xbc\xd1\x8f \xd0\xbf\xd1\x80\xd0\xb5\xd1\x81\xd0\xb5\xd1\x82\xd0\xb0",
                          "A  B", "x\xff\xfe\xc3(y", "-12.5 dB"}) {
        frame(400, 120);
        const auto [w, h] = measure(s);
        EXPECT_GT(w, 0) << s;
        draw(s, 30, 40);
        // The pen moves right by exactly the measured width and stays on the same line.
        EXPECT_EQ(program.gfx_x, 30 + w) << s;
        EXPECT_EQ(program.gfx_y, 40) << s;
        const Ink drawn = ink();
        ASSERT_GT(drawn.count, 0) << s;
        // Ink may start up to 2 pixels left of the pen and end 1 pixel past the advance.
        // Vertically it must stay within the line: at 14 pixels that is rows 40 through 53.
        EXPECT_GE(drawn.left, 30 - 2) << s;
        EXPECT_LE(drawn.right, 30 + w + 1) << s;
        EXPECT_GE(drawn.top, 40) << s;
        EXPECT_LT(drawn.bottom, 40 + h) << s;
    }
}

TEST_F(FontTextTest, LinesStackByTheirHeight) {
    use_font(14);
    const double ab = measure("ab").first, wide = measure("wwwwww").first;
    // The width is that of the widest line and the height is 14 per line. The trailing newline in
    // "ab\n\nab\n" adds no line, so its three lines give 42.
    EXPECT_EQ(measure("ab\nwwwwww"), std::make_pair(wide, 28.0));
    EXPECT_EQ(measure("ab\n\nab\n"), std::make_pair(ab, 42.0)) << "an empty line still takes its height";
    // After two lines the pen sits on the last line's row, 20 + 14 = 34. Horizontally it is offset
    // by that line's width, not by the widest line's.
    draw("wwwwww\nab", 10, 20);
    EXPECT_EQ(program.gfx_y, 34);
    EXPECT_EQ(program.gfx_x, 10 + ab);
    // Both lines end before row 20 + 2 × 14 = 48.
    EXPECT_LT(ink().bottom, 48);
}

TEST_F(FontTextTest, AlignsAndClipsInTheBox) {
    use_font(14);
    const double w = measure("Mid").first;
    struct Case {
        double flags;
        int min_left, max_right, min_top, max_bottom;  // where the ink must lie
    };
    // Box (10, 20)-(190, 80): centred text is at (100 - w/2) .. (100 + w/2).
    const int half = static_cast<int>(w / 2);
    // Flags 1 and 2 centre and right-align the text within columns 10..190. Flag 4 centres it
    // vertically: (20 + 80) / 2 = 50 minus half of 14 gives rows 43..57. Flag 8 sets the 14-row
    // line against the bottom edge, rows 66..79. The allowances of 1 or 2 pixels cover glyph
    // overhang.
    const Case cases[] = {
        {0, 10, 10 + static_cast<int>(w) + 1, 20, 34},
        {1, 100 - half - 2, 100 + half + 2, 20, 34},
        {2, 190 - static_cast<int>(w) - 1, 189, 20, 34},
        {4, 10, 10 + static_cast<int>(w) + 1, 43, 57},
        {8, 10, 10 + static_cast<int>(w) + 1, 66, 79},
    };
    for (const Case& c : cases) {
        frame(400, 120);
        draw_in_box("Mid", 10, 20, c.flags, 190, 80);
        const Ink drawn = ink();
        ASSERT_GT(drawn.count, 0) << c.flags;
        EXPECT_GE(drawn.left, c.min_left) << c.flags;
        EXPECT_LE(drawn.right, c.max_right) << c.flags;
        EXPECT_GE(drawn.top, c.min_top) << c.flags;
        EXPECT_LE(drawn.bottom, c.max_bottom) << c.flags;
        EXPECT_EQ(program.gfx_x, 10 + w) << "the pen ends at the box's left plus the width";
    }

    frame(400, 120);
    // The box edges are exclusive: a right edge of 30 and a bottom of 27 keep the ink at column 29
    // and row 26 or less, cutting the text off.
    draw_in_box("Clipped text", 10, 20, 0, 30, 27);
    EXPECT_LE(ink().right, 29);
    EXPECT_LE(ink().bottom, 26);
    frame(400, 120);
    draw_in_box("Clipped text", 10, 20, 256, 30, 27);
    EXPECT_GT(ink().right, 40) << "flag 256 draws beyond the box";
}

TEST_F(FontTextTest, StylesChangeTheInk) {
    use_font(20);
    draw("Style", 10, 10);
    const Ink regular = ink();

    frame(400, 120);
    use_font(20, "B");
    draw("Style", 10, 10);
    // Bold must add at least a tenth more ink pixels than the regular draw of the same text at the
    // same size.
    EXPECT_GT(ink().count, regular.count * 11 / 10) << "bold";

    frame(400, 120);
    use_font(20, "U");
    draw("Style", 10, 10);
    int underline_row = -1;
    // Looks for the first row between 10 and 29 that is fully white across the measured width,
    // re-measuring on every step. That row must lie in the lower half of the 20-row line.
    for (int y = 10; y < 30 && underline_row < 0; ++y) {
        bool full = true;
        for (int x = 10; x < 10 + measure("Style").first; ++x) full = full && pixel(x, y) == 0xFFFFFFFF;
        if (full) underline_row = y;
    }
    EXPECT_GT(underline_row, 10 + 10) << "an underline runs under the whole text";

    frame(400, 120);
    use_font(20, "M");
    draw("Style", 10, 10);
    // Mono rendering may leave only pure black or pure white in the scanned 200 × 60 area, with no
    // intermediate values.
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) ASSERT_TRUE(pixel(x, y) == black || pixel(x, y) == 0xFFFFFFFF) << "mono";
    }
}

TEST_F(FontTextTest, EffectFlags) {
    use_font(20, "V");
    const double w = measure("ab").first;
    draw("ab", 10, 10);
    // With "V", the pen's own top-left pixel is white, so the cell around the glyphs is filled.
    // The ink must also exceed half of the w × 20 cell area.
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFFF) << "invert fills the glyph cells";
    EXPECT_GT(ink().count, w * 20 / 2);

    frame(400, 120);
    // A mid-grey background lets a black shadow stand out: any pixel whose lowest byte falls below
    // 0x80 counts.
    clear_bitmap(gfx.framebuffer, 0xFF808080);
    use_font(20, "S");
    draw("ab", 10, 10);
    bool darker = false;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) darker = darker || (pixel(x, y) & 255) < 0x80;
    }
    EXPECT_TRUE(darker) << "a shadow is drawn in black";

    frame(400, 120);
    use_font(20, "Z");
    // With "Z", the measured width is one 20-pixel line and the height exceeds two lines. The
    // drawn ink must also be taller than it is wide.
    const auto [vw, vh] = measure("vertical");
    EXPECT_EQ(vw, 20) << "vertical text is one line wide";
    EXPECT_GT(vh, 40);
    draw("vertical", 10, 10);
    EXPECT_GT(ink().bottom - ink().top, ink().right - ink().left);
}

TEST_F(FontTextTest, OpacityAndBlendMode) {
    use_font(20);
    // At half opacity over black, the brightest lowest colour byte may reach at most 128, about
    // half of full white.
    program.gfx_a = 0.5;
    draw("Half", 10, 10);
    int brightest = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) brightest = std::max<int>(brightest, pixel(x, y) & 255);
    }
    EXPECT_GT(brightest, 0);
    EXPECT_LE(brightest, 128);

    frame(400, 120);
    // Additive mode over dark grey, drawn twice in the same place. The only check is that
    // something differs from the background.
    program.gfx_a = 1, program.gfx_mode = 1;  // additive
    clear_bitmap(gfx.framebuffer, 0xFF303030);
    draw("Add", 10, 10);
    draw("Add", 10, 10);
    EXPECT_NE(ink(0xFF303030).count, 0);
}

// Only characters that reach the bitmap are rendered, so a long text of
// many different characters in a huge, inverted font costs little more than
// the few glyphs that show.
TEST_F(FontTextTest, LongTextsAndHugeFontsStayBounded) {
    // Size 1e9 with the inverted style, defined directly rather than through use_font.
    ASSERT_EQ(call(gfx_setfont, {1, text("Arial", 1), 1e9, letters("V")}), 1);
    std::string long_text;
    for (int i = 0; i < 30000; ++i) long_text += static_cast<char>('A' + i % 26);
    const auto [w, h] = measure(long_text);
    // The line height saturates at 1024 while the width still grows with the text: over 300 pixels
    // per character on average.
    EXPECT_EQ(h, 1024);
    EXPECT_GT(w, 30000.0 * 300);
    // Drawn first with the pen far up and to the left of the frame, then centred both ways (flags
    // 1 + 4) in the frame's box.
    draw(long_text, -5000, -300);
    draw_in_box(long_text, 0, 0, 5, 400, 120);
    EXPECT_GT(ink().count, 0);
}

TEST_F(FontTextTest, BoldCyrillicDialogText) {
    // Slot 19 with style "b" rather than "B". use_font is not used here because it always defines
    // slot 1.
    ASSERT_EQ(call(gfx_setfont, {19, text("Arial", 1), 14, letters("b")}), 1);
    const std::string name = "\xd0\x98\xd0\xbc\xd1\x8f \xd0\xbf\xd1\x80\xd0\xb5\xd1\x81\xd0\xb5\xd1\x82\xd0\xb0";
    const double w = measure(name).first;
    EXPECT_GT(w, 40);
    draw(name, 5, 5);
    // Here too the pen advance equals the measured width.
    EXPECT_EQ(program.gfx_x, 5 + w);
    EXPECT_GT(ink().count, 50);
}

}  // namespace
}  // namespace jsfx
