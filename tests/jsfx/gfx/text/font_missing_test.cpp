// Text on a system without fonts: fontconfig is pointed at an empty
// configuration, so every font slot fails and text falls back to the
// built-in 8 by 8 font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "jsfx/gfx/text/builtin_font.h"
#include "jsfx/gfx/builtins/text.h"
#include "../gfx_builtin_fixture.h"
#include "support/test_paths.h"

namespace jsfx {
namespace {

class FontMissingTest : public test::GfxBuiltinTest {
protected:
    // Before any font is asked for in this process: fontconfig reads its
    // configuration once, at the first request.
    static void SetUpTestSuite() {
        config_dir = std::make_unique<test::TempDir>();
        const std::string path = config_dir->str() + "/fonts.conf";
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
        setenv("FONTCONFIG_FILE", path.c_str(), 1);
    }
    static void TearDownTestSuite() { config_dir.reset(); }

    FontMissingTest() { frame(100, 20); }

    static inline std::unique_ptr<test::TempDir> config_dir;
};

TEST_F(FontMissingTest, SlotsFailAndKeepTheBuiltinFont) {
    const uint64_t generation = gfx.cache.font_generation;
    EXPECT_EQ(call(gfx_setfont, {1, text("Arial"), 14}), 0);
    EXPECT_EQ(gfx.fonts[0].height, 0);
    EXPECT_NE(gfx.fonts[0].font, nullptr) << "the slot keeps its font object for a later definition";
    EXPECT_EQ(gfx.current_font_index, -1) << "the selection stays";
    EXPECT_EQ(program.gfx_texth, 8);
    EXPECT_EQ(gfx.cache.font_generation, generation + 1);

    EXPECT_EQ(call(gfx_setfont, {1, text("Arial"), 14}), 0) << "the same definition is not retried";
    EXPECT_EQ(gfx.cache.font_generation, generation + 1);
    EXPECT_EQ(call(gfx_setfont, {1}), 0);
    gfx.begin_frame(program, 100, 20, 1);
    EXPECT_EQ(program.gfx_texth, 8);
}

TEST_F(FontMissingTest, TextUsesTheBuiltinFont) {
    call(gfx_setfont, {2, text("Arial"), 14});
    double id = text("Hi", 1), w = 0, h = 0;
    gfx_measurestr(program, &id, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    program.gfx_x = 1, program.gfx_y = 2;
    call(gfx_drawstr, {id});
    EXPECT_EQ(program.gfx_x, 17);
    const uint8_t* glyph = builtin_glyph('H');
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(pixel(1 + c, 2 + r), (glyph[r] & (0x80 >> c)) ? 0xFFFFFFFFu : 0xFF000000u);
        }
    }
}

}  // namespace
}  // namespace jsfx
