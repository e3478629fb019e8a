// gfx_setfont, gfx_measurestr, gfx_drawstr and gfx_drawnumber with the
// built-in 8 by 8 font, and the font slot rules that hold whatever fonts the
// system has.
#include "jsfx/gfx/builtins/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "jsfx/gfx/text/builtin_font.h"
#include "jsfx/gfx/text/font_slot.h"
#include "../gfx_builtin_fixture.h"
#include "../draw_test_support.h"

namespace jsfx {
namespace {

using test::black;
using test::white;

// A quiet NaN, used as a hostile colour, pen, slot or digit count.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The pixels of text drawn with the built-in font, placed glyph by glyph
// from the font table: byte i of `glyphs` at (x + 8 i, y), blanks skipped.
test::PixelMap builtin_text_pixels(const std::string& glyphs, int x, int y, uint32_t colour = white) {
    test::PixelMap out;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // builtin_glyph gives eight row bytes for a character, or null when it has none; a null
        // glyph draws nothing but still takes its 8-pixel cell.
        const uint8_t* rows = builtin_glyph(static_cast<uint8_t>(glyphs[i]));
        for (int r = 0; rows && r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                // The top bit of a row byte is column 0, so 0x80 >> c tests column c.
                if (rows[r] & (0x80 >> c)) out[{x + 8 * static_cast<int>(i) + c, y + r}] = colour;
            }
        }
    }
    return out;
}

// The worked examples of the 8 by 8 font: 'A' in full, and cut by the
// bitmap's corner at half opacity (the general copy formula at weight 128).
TEST(BuiltinFontTest, DrawsGlyphsOfTheTable) {
    MemBitmap full = test::canvas(10, 10);
    draw_char(full, 1, 1, 'A', white, 1.0f, 0);
    EXPECT_EQ(test::changed(full), test::PixelMap(test::Expect()
                                                      .span(1, 3, 5)
                                                      .at(2, {2, 3, 5, 6})
                                                      .at(3, {1, 2, 6, 7})
                                                      .span(4, 1, 7)
                                                      .at(5, {1, 2, 6, 7})
                                                      .at(6, {1, 2, 6, 7})
                                                      .at(7, {1, 2, 6, 7})));

    MemBitmap cut = test::canvas(10, 10);
    // At weight 0.5 over black, each channel of 0xFF80FF40 halves: 0x80 to 0x40, 0xFF to 0x80,
    // 0x40 to 0x20. Alpha stays 0xFF, and only the glyph's lower right falls inside the bitmap.
    draw_char(cut, -3, -2, 'A', 0xFF80FF40, 0.5f, 0);
    EXPECT_EQ(test::changed(cut), test::PixelMap(test::Expect(0xFF408020)
                                                     .points({{2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}})
                                                     .points({{2, 2}, {3, 2}, {2, 3}, {3, 3}, {2, 4}, {3, 4}})));
}

TEST(BuiltinFontTest, BytesWithoutGlyphsAndZeroWeightDrawNothing) {
    // These byte values have no glyph in the table.
    for (const uint8_t c : {0, 128, 200, 255}) {
        MemBitmap b = test::canvas(10, 10);
        draw_char(b, 0, 0, c, white, 1.0f, 0);
        EXPECT_TRUE(test::changed(b).empty()) << int{c};
    }
    MemBitmap b = test::canvas(10, 10);
    draw_char(b, 0, 0, 'A', white, 0.0039f, 0);   // weight 0
    draw_char(b, 0, 0, 'A', white, -1.0f, 0);     // copy refuses negative weights
    draw_char(b, 0, 0, 'A', white, 1.0f, 9);      // no such blend mode
    // Coordinates at the int32 extremes put the glyph far outside and draw nothing.
    draw_char(b, INT32_MAX, INT32_MIN, 'A', white, 1.0f, 0);
    EXPECT_TRUE(test::changed(b).empty());
}

class TextTest : public test::GfxBuiltinTest {
protected:
    // Each test starts with a 200 by 60 frame.
    TextTest() { frame(200, 60); }

    // gfx_measurestr into (w, h), which start at -1.
    std::pair<double, double> measure(const std::string& s) {
        // The text goes into string 5; w and h start at -1 so untouched outputs show.
        double id = text(s, 5), w = -1, h = -1;
        gfx_measurestr(program, &id, &w, &h);
        return {w, h};
    }
    double drawnumber(double n, double digits) { return gfx_drawnumber(program, &n, &digits); }
};

TEST_F(TextTest, MeasuresWithTheBuiltinFont) {
    struct Case {
        const char* text;
        double w, h;
    };
    const Case cases[] = {
        {"abc", 24, 8},     {"abc  ", 24, 8},  {"   ", 0, 0},       {"a\tb", 56, 8},  {"\t", 0, 0},
        {"a\nbc", 16, 16},  {"ab\n", 16, 8},   {"ab\n\ncd\n ", 16, 24}, {"ab\rc", 16, 8},
        {"\x01\x7f\xc3\xa9", 32, 8},  // controls and UTF-8 bytes each take a cell
    };
    for (const Case& c : cases) {
        EXPECT_EQ(measure(c.text), std::make_pair(c.w, c.h)) << c.text;
    }
    EXPECT_EQ(measure(""), std::make_pair(-1.0, -1.0)) << "an empty text leaves w and h alone";
}

TEST_F(TextTest, MeasureNeedsATarget) {
    // The text is measured against the draw target, so an empty slot as the target leaves w and h
    // at -1.
    program.gfx_dest = 7;  // an empty image slot
    EXPECT_EQ(measure("abc"), std::make_pair(-1.0, -1.0));
    program.gfx_dest = -1;
    program.gfx = nullptr;
    EXPECT_EQ(measure("abc"), std::make_pair(-1.0, -1.0));
}

TEST_F(TextTest, BadStringIdsMeasureAndDrawAPlaceholder) {
    double bad = 5000, w = 0, h = 0;
    EXPECT_EQ(gfx_measurestr(program, &bad, &w, &h), 5000);
    // A bad string id is measured as bad_string_text, 8 pixels per character and 8 high, and the
    // id itself is returned.
    EXPECT_EQ(w, 8.0 * bad_string_text.size());
    EXPECT_EQ(h, 8);
    EXPECT_EQ(call(gfx_drawstr, {5000}), 5000);
    EXPECT_EQ(program.gfx_x, 8.0 * bad_string_text.size());
}

TEST_F(TextTest, DrawsAtThePenAndMovesIt) {
    // The pen is cut to (10, 20); it ends at 10 + 56 = 66 on the same line.
    program.gfx_x = 10.7, program.gfx_y = 20.2;
    EXPECT_EQ(call(gfx_drawstr, {text("a\tb", 3)}), 3);
    // The tab advances 40 pixels from the end of the 'a'.
    test::PixelMap expected = builtin_text_pixels("a", 10, 20);
    expected.merge(builtin_text_pixels("b", 58, 20));
    EXPECT_EQ(test::changed(gfx.framebuffer), expected);
    EXPECT_EQ(program.gfx_x, 66);
    EXPECT_EQ(program.gfx_y, 20);
}

TEST_F(TextTest, NewlinesStartLinesAtTheStartColumn) {
    program.gfx_x = 10, program.gfx_y = 20;
    call(gfx_drawstr, {text("ab\ncd")});
    test::PixelMap expected = builtin_text_pixels("ab", 10, 20);
    // The second line goes back to x = 10 and is 8 lower; the pen ends after "cd" at 10 + 16 = 26.
    expected.merge(builtin_text_pixels("cd", 10, 28));
    EXPECT_EQ(test::changed(gfx.framebuffer), expected);
    EXPECT_EQ(program.gfx_x, 26);
    EXPECT_EQ(program.gfx_y, 28) << "gfx_y is the last line's top";
}

TEST_F(TextTest, AlignsInTheBoxOnlyWithAllFourArguments) {
    struct Case {
        double flags;
        int x, y;  // where the text "ab" (16 by 8) starts, box (10, 20)-(50, 30)
    };
    // The box is 40 by 10 and the text is 16 by 8. Flag 1 centres across, (40 - 16) / 2 = 12,
    // giving 22; flag 2 aligns right at 24, giving 34. Flag 4 centres down by 1 and flag 8 aligns
    // to the bottom by 2.
    const Case cases[] = {
        {0, 10, 20}, {1, 22, 20}, {2, 34, 20}, {4, 10, 21}, {8, 10, 22}, {5, 22, 21}, {10, 34, 22},
        {1 + 16 + 32, 22, 20},  // bits outside 0x10F are dropped
    };
    for (const Case& c : cases) {
        frame(200, 60);
        program.gfx_x = 10, program.gfx_y = 20;
        call(gfx_drawstr, {text("ab"), c.flags, 50, 30});
        EXPECT_EQ(test::changed(gfx.framebuffer), builtin_text_pixels("ab", c.x, c.y)) << c.flags;
    }
    // With two or three arguments the flags are ignored.
    for (const std::initializer_list<double> a : {std::initializer_list<double>{0, 2}, {0, 2, 50}}) {
        frame(200, 60);
        program.gfx_x = 10, program.gfx_y = 20;
        call(gfx_drawstr, a);
        EXPECT_EQ(test::changed(gfx.framebuffer), builtin_text_pixels(std::string(*program.get_string(0)), 10, 20));
    }
}

TEST_F(TextTest, ClipsToTheBoxUnlessTold) {
    program.gfx_x = 10, program.gfx_y = 20;
    // The text is cut at x 22 and y 25, yet the pen still moves the full 24 pixels to 34.
    call(gfx_drawstr, {text("WWW"), 0, 22, 25});
    test::PixelMap expected;
    for (const auto& [k, v] : builtin_text_pixels("WWW", 10, 20)) {
        if (k.x < 22 && k.y < 25) expected[k] = v;
    }
    EXPECT_EQ(test::changed(gfx.framebuffer), expected);
    EXPECT_EQ(program.gfx_x, 34);

    frame(200, 60);
    program.gfx_x = 10, program.gfx_y = 20;
    // Flag 256 turns clipping off, so all three glyphs are drawn.
    call(gfx_drawstr, {text("WWW"), 256, 22, 25});
    EXPECT_EQ(test::changed(gfx.framebuffer), builtin_text_pixels("WWW", 10, 20));
}

// A box left of or above the pen is empty: nothing is drawn and the pen
// stays. A box reaching past the bitmap's top left clips there without
// moving the text.
TEST_F(TextTest, EmptyAndPartlyOutsideBoxes) {
    program.gfx_x = 10, program.gfx_y = 20;
    // A right edge equal to the pen's x, or a bottom equal to its y, gives an empty box.
    call(gfx_drawstr, {text("ab"), 0, 10, 40});
    call(gfx_drawstr, {text("ab"), 0, 40, 20});
    EXPECT_TRUE(test::changed(gfx.framebuffer).empty());
    EXPECT_EQ(program.gfx_x, 10);
    EXPECT_EQ(program.gfx_y, 20);

    program.gfx_x = -4, program.gfx_y = -3;
    call(gfx_drawstr, {text("ab"), 0, 9, 30});
    test::PixelMap expected;
    for (const auto& [k, v] : builtin_text_pixels("ab", -4, -3)) {
        if (k.x >= 0 && k.y >= 0 && k.x < 9) expected[k] = v;
    }
    EXPECT_EQ(test::changed(gfx.framebuffer), expected);
    // The pen moves the full width from -4 to 12 even though part of the text was clipped.
    EXPECT_EQ(program.gfx_x, 12);
}

TEST_F(TextTest, EmptyTextTouchesNothing) {
    gfx.begin_frame(program, 200, 60, 1);
    program.gfx_x = 3;
    // Empty text must neither mark the framebuffer as cleared nor move the pen.
    call(gfx_drawstr, {text("")});
    EXPECT_FALSE(gfx.framebuffer_cleared);
    EXPECT_EQ(program.gfx_x, 3);
}

TEST_F(TextTest, UsesColourOpacityAndBlendMode) {
    // 128.5/255 and 64.5/255 give bytes 0x80 and 0x40, so at alpha 0.5 this matches the draw_char
    // example: 0xFF408020.
    program.gfx_r = 128.5 / 255, program.gfx_g = 1, program.gfx_b = 64.5 / 255, program.gfx_a = 0.5;
    program.gfx_x = -3, program.gfx_y = -2;
    call(gfx_drawstr, {text("A")});
    EXPECT_EQ(test::changed(gfx.framebuffer), test::PixelMap(test::Expect(0xFF408020)
                                                                 .points({{2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}})
                                                                 .points({{3, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}})
                                                                 .points({{2, 4}, {3, 4}})));
    frame(200, 60);
    // Alpha 0 and NaN alpha both draw nothing.
    program.gfx_a = 0;
    call(gfx_drawstr, {text("A")});
    program.gfx_a = nan_value;
    call(gfx_drawstr, {text("A")});
    EXPECT_TRUE(test::changed(gfx.framebuffer).empty());
}

TEST_F(TextTest, HostilePenPositions) {
    for (const double x : {nan_value, 1e300, -1e300, std::numeric_limits<double>::infinity()}) {
        program.gfx_x = x, program.gfx_y = 5;
        // A 20000-character string, a box with extreme corners, and a number with 301 integer
        // digits are drawn from each hostile pen x.
        call(gfx_drawstr, {text(std::string(20000, 'x'))});
        call(gfx_drawstr, {text("abc"), 3, 1e300, -1e300});
        drawnumber(1e300, 16);
    }
    EXPECT_TRUE(test::changed(gfx.framebuffer).empty());
}

TEST_F(TextTest, WithoutAContext) {
    program.gfx = nullptr;
    program.gfx_x = 4;
    // Without a context, drawstr still returns its id, drawnumber returns its number, and setfont
    // returns 0, all without moving the pen.
    EXPECT_EQ(call(gfx_drawstr, {text("ab", 2)}), 2);
    EXPECT_EQ(call(gfx_drawstr, {}), 0);
    EXPECT_EQ(drawnumber(1.5, 2), 1.5);
    EXPECT_EQ(call(gfx_setfont, {1, text("Arial"), 12}), 0);
    EXPECT_EQ(program.gfx_x, 4);
}

TEST_F(TextTest, DrawnumberDrawsTheFormattedNumber) {
    struct Case {
        double n, digits;
        const char* shown;
    };
    const Case cases[] = {
        {3.14159, 2, "3.14"},  {3.14159, 20, "3.1415899999999999"}, {3.14159, -3, "3"},
        {2.5, 0.4, "2"},       {2.5, 0.5, "2.5"},                     {-0.004, 2, "-0.00"},
        {1e21, 0, "1000000000000000000000"}, {2, nan_value, "2"},
    };
    for (const Case& c : cases) {
        frame(400, 20);
        program.gfx_x = 3, program.gfx_y = 4;
        EXPECT_EQ(drawnumber(c.n, c.digits), c.n);
        EXPECT_EQ(test::changed(gfx.framebuffer), builtin_text_pixels(c.shown, 3, 4)) << c.shown;
        EXPECT_EQ(program.gfx_x, 3 + 8.0 * std::string(c.shown).size()) << c.shown;
        EXPECT_EQ(program.gfx_y, 4);
    }
}

TEST_F(TextTest, HugeNumbersAreCut) {
    program.gfx_x = 0;
    drawnumber(1e300, 16);
    // 301 integer digits, a point and 16 decimals make 318 cells of 8 pixels.
    EXPECT_EQ(program.gfx_x, 8.0 * (301 + 1 + 16));
    // Infinity and NaN only have to draw without failing.
    drawnumber(std::numeric_limits<double>::infinity(), 3);
    drawnumber(nan_value, 3);
}

// --- font slots --------------------------------------------------------

TEST_F(TextTest, SlotNumbersOutsideOneTo128SelectTheBuiltinFont) {
    ASSERT_EQ(call(gfx_setfont, {3, text("Arial"), 14}), 1);
    // 0.99 is cut to 0; each index here selects the built-in font (index -1, texth 8) and ignores
    // the face and size given.
    for (const double idx : {0.0, 129.0, 0.99, -5.0, nan_value, 1e300}) {
        gfx.current_font_index = 2;
        program.gfx_texth = 14;
        EXPECT_EQ(call(gfx_setfont, {idx, text("Arial"), 20}), 1) << idx;
        EXPECT_EQ(gfx.current_font_index, -1) << idx;
        EXPECT_EQ(program.gfx_texth, 8) << idx;
    }
    EXPECT_EQ(call(gfx_setfont, {}), 1);
    EXPECT_EQ(gfx.current_font_index, -1);
    // Slot n lives at fonts[n - 1], so slot 3 still has its size of 14.
    EXPECT_EQ(gfx.fonts[2].size, 14) << "no slot was redefined";
}

TEST_F(TextTest, NeverDefinedSlotsSelectTheBuiltinFont) {
    gfx.current_font_index = 5;
    // Selecting a slot that was never defined does not create it.
    EXPECT_EQ(call(gfx_setfont, {2}), 1);
    EXPECT_EQ(gfx.current_font_index, -1);
    EXPECT_EQ(program.gfx_texth, 8);
    EXPECT_EQ(gfx.fonts[1].font, nullptr);
}

TEST_F(TextTest, StyleLettersOfTheFlags) {
    auto letters = [](const char* s) {
        double v = 0;
        // Each character is a base-256 digit, the first one most significant, so "BI" is 66 * 256
        // + 73.
        for (const char* c = s; *c; ++c) v = v * 256 + static_cast<unsigned char>(*c);
        return v;
    };
    struct Case {
        double flags;
        uint32_t word;
    };
    const Case cases[] = {
        {letters("B"), font_slot_flags::bold},
        {letters("b"), font_slot_flags::bold},
        {letters("BI"), font_slot_flags::bold | font_slot_flags::italic},
        {letters("iu"), font_slot_flags::italic | font_slot_flags::underline},
        {letters("RVMS"), 0x10 | 0x20 | 0x40 | 0x80},
        {letters("O"), 0x100},
        {letters("RVMSO"), 0},  // more than four bytes: all bits set, no letter
        {letters("Z"), 1},
        {letters("y"), 3},
        {letters("BxB"), font_slot_flags::bold},
        {letters("B") + 0.9, font_slot_flags::bold},
        {0, 0},
        {-66, 0},
        {4294967295.0, 0},
        {1e300, 0},
        {nan_value, 0},
    };
    for (const Case& c : cases) {
        call(gfx_setfont, {7, text("Arial"), 12, c.flags});
        EXPECT_EQ(gfx.fonts[6].flags, c.word) << c.flags;
    }
}

TEST_F(TextTest, DefinitionsAndTheirDefaults) {
    const uint64_t generation = gfx.cache.font_generation;
    call(gfx_setfont, {1, text("Arial"), 14});
    EXPECT_EQ(gfx.fonts[0].face, "Arial");
    EXPECT_EQ(gfx.fonts[0].size, 14);
    EXPECT_EQ(gfx.fonts[0].flags, 0u);
    // A new definition raises font_generation by exactly one.
    EXPECT_EQ(gfx.cache.font_generation, generation + 1);
    const CachedFont* font = gfx.fonts[0].font.get();

    // 14.9 is cut to 14, the same as the current definition, so the generation stays.
    call(gfx_setfont, {1, text("Arial"), 14.9});
    EXPECT_EQ(gfx.cache.font_generation, generation + 1) << "the same definition is not made again";
    call(gfx_setfont, {1, text("Arial")});
    EXPECT_EQ(gfx.fonts[0].size, 10) << "a face without a size means size 10";
    EXPECT_EQ(gfx.fonts[0].font.get(), font) << "a slot keeps its font object";

    // An empty face, a bad id and a face starting with NUL each keep the face the slot already
    // has.
    for (const double face : {text(""), 5000.0, text(std::string("\0x", 2), 1)}) {
        call(gfx_setfont, {2, face, 9});
        EXPECT_EQ(gfx.fonts[1].face, "Arial");
    }
    call(gfx_setfont, {2, text(std::string(300, 'F')), 9});
    // Faces are cut to 127 characters.
    EXPECT_EQ(gfx.fonts[1].face, std::string(127, 'F'));
}

}  // namespace
}  // namespace jsfx
