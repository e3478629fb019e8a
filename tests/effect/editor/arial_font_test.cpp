// The editor asks for "Arial" everywhere, and its layout is built on the
// widths of the texts it measures. The machine must resolve "Arial" to a
// face with Arial's metrics (Liberation Sans, from fonts-liberation2), or
// every text and every layout measured from it comes out wider.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "jsfx/gfx/text/font_face.h"
#include "jsfx/gfx/text/font_library.h"
#include "jsfx/gfx/builtins/text.h"
#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

// Arial's Windows ascent and descent, in font units: a line of a given
// pixel size spans both.
constexpr double ascent_units = 1854;
constexpr double line_units = ascent_units + 434;

TEST(ArialFont, ResolvesToLiberationSans) {
    const struct {
        bool bold, italic;
        const char* file;
    } cases[] = {
        {false, false, "LiberationSans-Regular.ttf"},
        {true, false, "LiberationSans-Bold.ttf"},
        {false, true, "LiberationSans-Italic.ttf"},
        {true, true, "LiberationSans-BoldItalic.ttf"},
    };
    FontLibrary library;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto match = library.match("Arial", c.bold, c.italic);
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(std::filesystem::path(match->file).filename().string(), c.file);
        EXPECT_FALSE(match->embolden);  // a real bold face, not a synthesised one
        EXPECT_FALSE(match->oblique);
    }
}

TEST(ArialFont, AdvancesAndLineHaveArialsMetrics) {
    const struct {
        bool bold;
        char32_t glyph;
        double units;  // Arial's advance width
    } cases[] = {
        {false, U'W', 1933}, {false, U'a', 1139}, {false, U'i', 455}, {false, U'm', 1706},
        {false, U'0', 1139}, {false, U' ', 569},  {false, U'A', 1366},
        {true, U'K', 1479},  {true, U'A', 1479},  {true, U'L', 1251}, {true, U'T', 1251},
        {true, U'R', 1479},  {true, U'O', 1593},  {true, U'P', 1366}, {true, U'i', 569},
    };
    constexpr int32_t line = 100;  // large, so that a wider face cannot hide in the rounding
    FontLibrary library;
    for (bool bold : {false, true}) {
        auto face = FontFace::create(library, "Arial", line, bold, false, false);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->ascent(), std::lround(line * ascent_units / line_units));
        for (const auto& c : cases) {
            if (c.bold != bold) continue;
            SCOPED_TRACE(testing::Message() << (bold ? "bold " : "") << static_cast<char>(c.glyph));
            const double expected = c.units * line / line_units;
            EXPECT_NEAR(face->advance(c.glyph, false), expected, 1.0);
        }
    }
}

// The editor's title at its design size, as the header measures it.
TEST(ArialFont, TitleMeasuresAsInArial) {
    EditorRig rig;
    double width = 0, height = 0;
    rig.paint([&](Kaltrop_Program& p) {
        double slot = 1, face = 10052, size = 18, flags = 'b';
        double* args[] = {&slot, &face, &size, &flags};
        ASSERT_EQ(gfx_setfont(p, 4, args), 1);
        double title = 10072;  // "KALTROP"
        gfx_measurestr(p, &title, &width, &height);
    });
    double expected = 0;
    for (double units : {1479, 1479, 1251, 1251, 1479, 1593, 1366}) expected += std::round(units * 18 / line_units);
    EXPECT_NEAR(width, expected, 2);
    EXPECT_EQ(height, 18);
}

}  // namespace
}  // namespace jsfx::test
