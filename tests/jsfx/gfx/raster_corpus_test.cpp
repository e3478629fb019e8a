// A corpus of random scenes drawn through the built-ins, each checked
// against the hash of the picture it made when its reference was taken.
// The anti-aliased fills, lines and text are tuned for speed; every change
// there must leave each pixel as it was, so any difference at all fails.
//
// The scenes mix shapes, lines and text with random colours, opacities
// (shortcut and general weights, above 1, 0 and below), blend modes and
// sizes (down to one pixel, shapes reaching off every edge), over a
// patterned background so that every blend formula shows. When a drawing
// rule is changed on purpose, the failure lists the new hashes to paste.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "jsfx/gfx/builtins_draw.h"
#include "jsfx/gfx/builtins_text.h"
#include "jsfx/gfx/hq_builtins.h"
#include "gfx_builtin_fixture.h"

namespace jsfx::test {
namespace {

constexpr int shape_scene_count = 40;
constexpr int text_scene_count = 16;
constexpr int calls_per_scene = 40;
// The font whose glyphs the text hashes were taken with ("Arial" matches it).
constexpr const char* text_font_file = "LiberationSans-Regular.ttf";

// Scenes draw what a random stream says; std::mt19937's output is the same
// everywhere, and the mapping below uses it directly.
class Dice {
public:
    explicit Dice(uint32_t seed) : random_(seed) {}
    int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (random_() / 4294967296.0); }
    // Mostly whole or half pixels (the common case), sometimes any fraction.
    double coord(double lo, double hi) {
        const double v = uniform(lo, hi);
        switch (below(3)) {
        case 0: return static_cast<int>(v);
        case 1: return static_cast<int>(v) + 0.5;
        default: return v;
        }
    }
    template <class T, size_t N>
    T pick(const std::array<T, N>& values) {
        return values[static_cast<size_t>(below(static_cast<int>(N)))];
    }

private:
    std::mt19937 random_;
};

constexpr std::array<double, 10> opacities = {1, 1, 1, 0.35, 0.5, 0.25, 0.75, 0.9, 1.7, -0.3};
// Copy, add, and modes 2..5 as gfx_mode spells them.
constexpr std::array<double, 8> modes = {0, 0, 0, 1, 0x20, 0x30, 0x40, 0x50};

uint64_t fnv1a(const Bitmap& bitmap) {
    uint64_t h = 14695981039346656037ull;
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        const uint32_t* row = bitmap.row(y);
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8) h = (h ^ ((row[x] >> shift) & 255)) * 1099511628211ull;
        }
    }
    return h;
}

class RasterCorpusTest : public GfxBuiltinTest {
public:
    void begin_scene(Dice& dice, int32_t w, int32_t h) {
        program.gfx_hq = dice.below(5) == 0 ? 0 : 1;
        frame(w, h);
        // A pattern of every channel value, so no blend meets only black.
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                gfx.framebuffer.row(y)[x] = 0x01000193u * static_cast<uint32_t>(x * 7 + y * 131 + 17);
            }
        }
    }

    void random_style(Dice& dice) {
        program.gfx_r = dice.uniform(-0.1, 1.1), program.gfx_g = dice.uniform(0, 1), program.gfx_b = dice.uniform(0, 1);
        program.gfx_a2 = dice.below(2) ? 1 : dice.uniform(0, 1);
        program.gfx_a = dice.below(3) ? dice.pick(opacities) : dice.uniform(0, 1);
        program.gfx_mode = dice.pick(modes);
    }

    void random_shape(Dice& dice, double w, double h) {
        const double x = dice.coord(-20, w + 20), y = dice.coord(-20, h + 20);
        switch (dice.below(11)) {
        case 0: call(gfx_hq_rrect, {x, y, dice.coord(-2, w * 1.2), dice.coord(-2, h * 1.2), dice.uniform(-1, 30)}); break;
        case 1: call(gfx_hq_disc, {x, y, dice.uniform(-1, 40)}); break;
        case 2:
            call(gfx_hq_line, {x, y, dice.coord(-20, w + 20), dice.coord(-20, h + 20), dice.uniform(0, 6), dice.below(4) + 0.0});
            break;
        case 3:
            call(gfx_hq_arc, {x, y, dice.uniform(0, 40), dice.uniform(-7, 7), dice.uniform(-7, 7), dice.uniform(0, 8),
                              dice.below(2) + 0.0});
            break;
        case 4:
        case 5: {
            // Short lines of the hit display: one pixel across, up to 40 down or up.
            const double dy = (dice.below(2) ? 1 : -1) * (1 + dice.below(40));
            call(gfx_line, {x, y, x + (dice.below(4) ? 1 : dice.coord(-30, 30)), y + dy});
            break;
        }
        case 6: call(gfx_circle, {x, y, dice.uniform(0, 30), dice.below(2) + 0.0}); break;
        case 7: call(gfx_arc, {x, y, dice.uniform(0, 30), dice.uniform(-4, 4), dice.uniform(-4, 4)}); break;
        case 8:
            call(gfx_triangle, {x, y, dice.coord(-20, w + 20), dice.coord(-20, h + 20), dice.coord(-20, w + 20),
                                dice.coord(-20, h + 20)});
            break;
        case 9: call(gfx_roundrect, {x, y, dice.coord(0, w), dice.coord(0, h), dice.uniform(0, 12)}); break;
        default: call(gfx_rect, {x, y, dice.coord(0, w / 2), dice.coord(0, h / 2)}); break;
        }
    }

    // A face of random style into font slot 1..3, or the built-in font.
    void random_font(Dice& dice) {
        static constexpr std::array<double, 12> flags = {0, 0, 0, 'b', 'i', 'u', 'R', 'V', 'M', 'S', 'O', 'Z'};
        if (dice.below(6) == 0) {
            call(gfx_setfont, {0});
            return;
        }
        double style = dice.pick(flags);
        if (dice.below(8) == 0) style = 'Y';
        call(gfx_setfont, {1.0 + dice.below(3), text(dice.below(4) ? "Arial" : "Liberation Sans", 5),
                           dice.pick(std::array<double, 4>{9, 14, 14, 22}), style});
    }

    void random_text(Dice& dice, double w, double h) {
        static constexpr std::array<const char*, 6> labels = {"Release 120.5 ms  A2", "Attack", "-6.0 dB\nGain",
                                                              "W\xC3\xA9lt \xE2\x82\xAC 9", "gjpqy|", "ii..,,::;;"};
        program.gfx_x = dice.coord(-30, w), program.gfx_y = dice.coord(-15, h);
        const double id = text(dice.pick(labels), 6);
        if (dice.below(2)) {
            call(gfx_drawstr, {id});
        } else {
            call(gfx_drawstr, {id, dice.below(16) + (dice.below(3) ? 0.0 : 256.0), program.gfx_x + dice.coord(0, w),
                               program.gfx_y + dice.coord(0, h)});
        }
    }

    uint64_t shape_scene(int index) {
        Dice dice(1000 + static_cast<uint32_t>(index));
        static constexpr std::array<int32_t, 8> widths = {1, 3, 64, 97, 160, 160, 255, 1000};
        const int32_t w = dice.pick(widths), h = index % 7 == 0 ? 600 : 1 + dice.below(120);
        begin_scene(dice, w, h);
        for (int i = 0; i < calls_per_scene; ++i) {
            if (i == 0 || dice.below(4) == 0) random_style(dice);
            random_shape(dice, w, h);
        }
        gfx.end_frame();
        return fnv1a(gfx.framebuffer);
    }

    uint64_t text_scene(int index) {
        Dice dice(5000 + static_cast<uint32_t>(index));
        begin_scene(dice, 120 + dice.below(100), 20 + dice.below(80));
        for (int i = 0; i < calls_per_scene / 2; ++i) {
            if (dice.below(3) == 0) random_style(dice);
            if (dice.below(4) == 0) random_font(dice);
            if (dice.below(4) == 0) random_shape(dice, gfx.framebuffer.width(), gfx.framebuffer.height());
            random_text(dice, gfx.framebuffer.width(), gfx.framebuffer.height());
        }
        gfx.end_frame();
        return fnv1a(gfx.framebuffer);
    }

    // Compares the hashes; on a difference, lists every scene's new hash.
    void check(const char* name, const std::vector<uint64_t>& expected, uint64_t (RasterCorpusTest::*scene)(int)) {
        std::string listing;
        std::vector<int> changed;
        for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
            const uint64_t h = (this->*scene)(i);
            char line[40];
            std::snprintf(line, sizeof line, "0x%016llxull,%s", static_cast<unsigned long long>(h), i % 3 == 2 ? "\n" : " ");
            listing += line;
            if (h != expected[static_cast<size_t>(i)]) changed.push_back(i);
        }
        if (!changed.empty()) {
            std::string which;
            for (const int i : changed) which += std::to_string(i) + " ";
            ADD_FAILURE() << name << ": scenes changed: " << which << "\nhashes now:\n" << listing;
        }
    }
};

const std::vector<uint64_t> shape_hashes = {
    0x591c8b3d9b929766ull, 0x30b98f56d9b0b70full, 0x09427759319205caull,
    0x6ba01e3deb2a8a5dull, 0xcec4e624f13a0250ull, 0x5ae9bb9ebcb747a1ull,
    0x59b943d075f72908ull, 0x13acff1f9ff0b180ull, 0xab2471187925ebc5ull,
    0x96c13ef3bb5c4871ull, 0xb025cf8910fe34ccull, 0x8d12339aaecdd5abull,
    0xbe767173608380ceull, 0xb61a8ef357f958b1ull, 0x18bd22b12db3a4ccull,
    0x89e87aba616dfa0full, 0x41574cb40e9f5236ull, 0x16ae7794488703d7ull,
    0xafdd7e876277b77dull, 0x13cc57b25b8f8400ull, 0x1c6ce877e823288full,
    0x882c81902ca4929eull, 0x512c2eb62df56ebcull, 0x10978010a67385e0ull,
    0xc1542e620d906277ull, 0x96279b17b893c3c3ull, 0x08cd74fb6d78ae12ull,
    0x8601df214df34e6bull, 0xf0b02158345f46b4ull, 0xd03d6e3329b7ed22ull,
    0xe4ddef763f256192ull, 0x4a0b108253799b41ull, 0x2c9b7aae52b01c5bull,
    0x44bcc364e447cb07ull, 0x2e1bf42b79b3cc31ull, 0x7c7f4e5bbfaa9a4bull,
    0x5d32c58eab2f94ceull, 0xdcd9d5dae9d2000cull, 0x51246c29a1c4f896ull,
    0x4841cd2f86bb24c5ull,
};

const std::vector<uint64_t> text_hashes = {
    0x8c5a05ff4506d97aull, 0x76198536283688a6ull, 0xd6ed288bead7b7aeull,
    0x48e993fd09eb9492ull, 0x67c4ca776187b01dull, 0x88a49f4b3cc958d5ull,
    0x70a45e00f9157791ull, 0x2f61d42a4d7823bdull, 0x6ca87fd2830af351ull,
    0xf123aa7cc08cedd2ull, 0xb5329c3f8d4e12c0ull, 0x4fc4c22e353ed714ull,
    0x81bdb86fb1baaf0dull, 0x8f8a4e63f962d3daull, 0xf5a6431c0454ef31ull,
    0xcc0a5043bb7284adull,
};

TEST_F(RasterCorpusTest, ShapeScenesDrawAsBefore) {
    ASSERT_EQ(shape_hashes.size(), static_cast<size_t>(shape_scene_count));
    check("shapes", shape_hashes, &RasterCorpusTest::shape_scene);
}

TEST_F(RasterCorpusTest, TextScenesDrawAsBefore) {
    frame(8, 8);
    call(gfx_setfont, {1, text("Arial", 5), 14});
    const CachedFont* font = gfx.current_font();
    if (!font || !font->face() || font->face()->file().find(text_font_file) == std::string::npos) {
        GTEST_SKIP() << "the text hashes were taken with " << text_font_file << ", which \"Arial\" does not match here";
    }
    ASSERT_EQ(text_hashes.size(), static_cast<size_t>(text_scene_count));
    check("text", text_hashes, &RasterCorpusTest::text_scene);
}

}  // namespace
}  // namespace jsfx::test
