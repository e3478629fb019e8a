// Themes: the style a slider value selects, the palettes, and the drawing
// colour a palette entry becomes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "jsfx/gfx/builtins/draw.h"
#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

// A quiet NaN, fed below both as a theme style and as a drawing colour.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Every tk_ variable of the program, by name.
std::map<std::string, double*> theme_colours(Kaltrop_Program& p) {
    std::map<std::string, double*> out;
    // The lambda has no captures, so the map reaches it only through the user pointer; the same
    // map collects every matching variable's name and address.
    p.enum_variables(
        [](const char* name, double* address, void* user) {
            // rfind from position 0 checks only the start of the name, so "tk_bg" matches and a
            // name merely containing "tk_" further in does not.
            if (std::string(name).rfind("tk_", 0) == 0)
                (*static_cast<std::map<std::string, double*>*>(user))[name] = address;
            return 1;
        },
        &out);
    return out;
}

// Halves round up (0.5 gives 1, 1.5 gives 2), anything below 0 lands on 0 and anything above 2 on
// 2; NaN and +infinity both pick theme 2.
TEST(Theme, StyleRoundsToTheNearestThemeAndStaysInRange) {
    const struct {
        double style, expected;
    } cases[] = {
        {0, 0}, {0.49, 0}, {0.5, 1}, {1, 1}, {1.49, 1}, {1.5, 2}, {2, 2}, {-3, 0}, {7, 2}, {nan, 2},
        {-std::numeric_limits<double>::infinity(), 0}, {std::numeric_limits<double>::infinity(), 2},
    };
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const double result = p.apply_theme(c.style);
        EXPECT_EQ(p.th_style, c.expected);
        // The value apply_theme returns is the chosen theme's tk_more.
        EXPECT_EQ(result, p.tk_more);
    }
}

TEST(Theme, EachThemeWritesAll46Colours) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    auto colours = theme_colours(p);
    // The count pins the set of tk_ variables, so adding or renaming a colour changes this number.
    ASSERT_EQ(colours.size(), 46u);
    for (double style : {0, 1, 2}) {
        SCOPED_TRACE(style);
        // Every colour is set to -1 first, so one that a theme leaves unwritten fails the lower
        // bound.
        for (auto& [name, address] : colours) *address = -1;
        p.apply_theme(style);
        for (auto& [name, address] : colours) {
            EXPECT_GE(*address, 0) << name;
            EXPECT_LE(*address, 0xFFFFFF) << name;
        }
    }
}

// Each row names a colour by member pointer, so one loop checks it under style 0, 1 and 2.
TEST(Theme, PaletteLookUps) {
    const struct {
        double Kaltrop_Program::*colour;
        const char* name;
        double graphite, console, instrument;
    } rows[] = {
        {&Kaltrop_Program::tk_acc, "tk_acc", 0xF7C956, 0xE3A43A, 0xFF5A1F},
        {&Kaltrop_Program::tk_bg, "tk_bg", 0x222328, 0x2B2C2E, 0xD6D6D2},
        {&Kaltrop_Program::tk_plate, "tk_plate", 0x000000, 0xC63F35, 0xFF5A1F},
        {&Kaltrop_Program::tk_title, "tk_title", 0xF7C956, 0xFFFFFF, 0xFFFFFF},
        {&Kaltrop_Program::tk_cvalhot, "tk_cvalhot", 0xF7F8FA, 0xFFFFFF, 0x000000},
        {&Kaltrop_Program::tk_less, "tk_less", 0xE0705F, 0xE0705F, 0xC4462F},
        {&Kaltrop_Program::tk_more, "tk_more", 0x6FBF73, 0x6FBF73, 0x3F8F45},
        {&Kaltrop_Program::tk_out, "tk_out", 0xF7C956, 0xE3A43A, 0xA63A0C},
        {&Kaltrop_Program::tk_wave, "tk_wave", 0xF7C956, 0xE3A43A, 0xF5C21B},
        {&Kaltrop_Program::tk_clabel, "tk_clabel", 0x787A82, 0xA9A8A2, 0x5C5C59},
        {&Kaltrop_Program::tk_keytxthot, "tk_keytxthot", 0xD6D8E0, 0x111111, 0x000000},
        {&Kaltrop_Program::tk_capline, "tk_capline", 0x5A564C, 0x252525, 0xF2F2F2},
    };
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Themes are applied in turn for each row, so each check also shows that switching
        // overwrites the previous theme's value.
        p.apply_theme(0);
        EXPECT_EQ(p.*row.colour, row.graphite);
        p.apply_theme(1);
        EXPECT_EQ(p.*row.colour, row.console);
        p.apply_theme(2);
        EXPECT_EQ(p.*row.colour, row.instrument);
    }
}

// Whatever a palette holds must come out on the screen unchanged: the
// split into channels and back may not lose a step to rounding.
TEST(Theme, EveryPaletteColourDrawsAsItself) {
    EditorRig rig(48, 3);
    Kaltrop_Program& p = rig.program();
    auto colours = theme_colours(p);
    for (int style = 0; style < 3; ++style) {
        p.apply_theme(style);
        std::vector<std::pair<std::string, uint32_t>> drawn;
        rig.paint([&](Kaltrop_Program& q) {
            int x = 0;
            // Colours are drawn side by side along row 0, one pixel each, in map order.
            for (auto& [name, address] : colours) {
                // The colour is recorded before drawing, so pixel x is compared with the colour,
                // and name, drawn at x.
                drawn.emplace_back(name, static_cast<uint32_t>(*address));
                q.set_color(*address);
                double px = x++, py = 0, w = 1, h = 1;
                double* args[] = {&px, &py, &w, &h};
                // gfx_rect takes the argument count and pointers to x, y, width and height.
                gfx_rect(q, 4, args);
            }
        });
        for (size_t x = 0; x < drawn.size(); ++x)
            EXPECT_EQ(rig.pixel(static_cast<int32_t>(x), 0), drawn[x].second) << drawn[x].first << " style " << style;
    }
}

// Channels are byte / 255: 0xF7C956 splits into 247, 201 and 86.
TEST(Theme, SetColourSplitsChannelsAndResetsTheDrawingMode) {
    const struct {
        double colour, alpha;  // alpha < 0: set_color
        double r, g, b, a;
    } cases[] = {
        {0xF7C956, -1, 247 / 255.0, 201 / 255.0, 86 / 255.0, 1},
        {0x1000000, -1, 256 / 255.0, 0, 0, 1},  // red is not masked
        {0x0000FF, -1, 0, 0, 1, 1},
        {nan, -1, 0, 0, 0, 1},
        {0, 0.35, 0, 0, 0, 0.35},
        {0x00FF00, 0.62, 0, 1, 0, 0.62},
    };
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        // Mode, second alpha and alpha start at values other than what each call sets, so the
        // checks show set_color and set_color_alpha both reset gfx_mode to 0 and gfx_a2 to 1.
        p.gfx_mode = 3;
        p.gfx_a2 = 0.5;
        p.gfx_a = 0.1;
        // A negative alpha in the table picks set_color, which gives alpha 1; otherwise the alpha
        // goes through set_color_alpha.
        const double result = c.alpha < 0 ? p.set_color(c.colour) : p.set_color_alpha(c.colour, c.alpha);
        EXPECT_EQ(result, 0);
        EXPECT_DOUBLE_EQ(p.gfx_r, c.r);
        EXPECT_DOUBLE_EQ(p.gfx_g, c.g);
        EXPECT_DOUBLE_EQ(p.gfx_b, c.b);
        EXPECT_DOUBLE_EQ(p.gfx_a, c.a);
        EXPECT_EQ(p.gfx_mode, 0);
        EXPECT_EQ(p.gfx_a2, 1);
    }
}

}  // namespace
}  // namespace jsfx::test
