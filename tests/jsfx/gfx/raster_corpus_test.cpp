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
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/builtins/hq.h"
#include "gfx_builtin_fixture.h"

namespace jsfx::test {
namespace {

// Forty shape scenes use seeds 1000 to 1039, and each scene's hash sits at the same index in
// shape_hashes; the assertion in ShapeScenesDrawAsBefore keeps the count and the table length
// equal.
constexpr int shape_scene_count = 40;
constexpr int text_scene_count = 16;
constexpr int calls_per_scene = 40;
// The plain line scenes: every mode at every kind of opacity, each without
// anti-aliasing, with it, and with it under gfx_hq.
constexpr std::array<double, 6> line_modes = {0, 1, 0x20, 0x30, 0x40, 0x50};
// Besides 0.5 and 1, the list holds values just beside them (0.5001, 0.999), values above 1 and
// below 0, zero, and a tiny 0.004, so each opacity branch of the line code is reached.
constexpr std::array<double, 11> line_opacities = {1, 0.5, 0.25, 0.75, 0.35, 0.5001, 0.999, 1.7, 0.004, 0, -0.3};
// The count is 6 modes × 11 opacities × 3 variants = 198. line_scene decodes its index in the
// order mode, then opacity, then variant, so line_hashes must keep that order.
constexpr int line_scene_count = static_cast<int>(line_modes.size() * line_opacities.size() * 3);
// Every slope up to this many pixels across and down, each from its own cell.
constexpr int fan_reach = 9;
// Each cell is 21 pixels wide. A fan line starts 10 pixels into its cell, plus under one pixel of
// jitter, and moves at most 9 pixels either way, so it ends between 1 and 19 pixels into the cell
// and never reaches a neighbour.
constexpr int fan_cell = 2 * fan_reach + 3;
// The font whose glyphs the text hashes were taken with ("Arial" matches it).
constexpr const char* text_font_file = "LiberationSans-Regular.ttf";

// Scenes draw what a random stream says; std::mt19937's output is the same
// everywhere, and the mapping below uses it directly.
class Dice {
public:
    // Each scene builds its own Dice from a fixed seed, so a scene replays the same stream on
    // every run.
    explicit Dice(uint32_t seed) : random_(seed) {}
    // n must be positive. The result is a raw output reduced modulo n, giving 0 to n-1.
    int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    // Dividing by 2^32 maps the output into [0, 1), so the result lies in [lo, hi). For example,
    // uniform(0, 10) with an output of 2^31 gives 5.
    double uniform(double lo, double hi) { return lo + (hi - lo) * (random_() / 4294967296.0); }
    // Mostly whole or half pixels (the common case), sometimes any fraction.
    double coord(double lo, double hi) {
        const double v = uniform(lo, hi);
        // The cast truncates toward zero. So v = -3.7 gives -3 or -2.5, and v = 4.2 gives 4 or
        // 4.5. The half-pixel case can land up to half a pixel past hi.
        switch (below(3)) {
        case 0: return static_cast<int>(v);
        case 1: return static_cast<int>(v) + 0.5;
        default: return v;
        }
    }
    // Every index is equally likely, so a value listed twice is picked twice as often.
    template <class T, size_t N>
    T pick(const std::array<T, N>& values) {
        return values[static_cast<size_t>(below(static_cast<int>(N)))];
    }

private:
    std::mt19937 random_;
};

// Full opacity appears three times, so it makes up 3 in 10 of these picks. 1.7 and -0.3 check
// opacities outside 0 to 1.
constexpr std::array<double, 10> opacities = {1, 1, 1, 0.35, 0.5, 0.25, 0.75, 0.9, 1.7, -0.3};
// Copy, add, and modes 2..5 as gfx_mode spells them.
constexpr std::array<double, 8> modes = {0, 0, 0, 1, 0x20, 0x30, 0x40, 0x50};

// This is 64-bit FNV-1a over each pixel's four bytes, lowest byte first, row by row. Only the
// first width() entries of a row are read, so any row padding never affects the hash.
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
    // One scene in five runs with gfx_hq at 0, the rest at 1. This one dice call comes before any
    // drawing, so it shifts the rest of the stream.
    void begin_scene(Dice& dice, int32_t w, int32_t h) { patterned_frame(dice.below(5) == 0 ? 0 : 1, w, h); }

    void patterned_frame(double hq, int32_t w, int32_t h) {
        program.gfx_hq = hq;
        frame(w, h);
        // A pattern of every channel value, so no blend meets only black.
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // The product wraps modulo 2^32. Pixel (0, 0) gets the constant times 17, and each
                // step in x or y adds a different multiple, so neighbouring pixels differ in every
                // byte.
                gfx.framebuffer.row(y)[x] = 0x01000193u * static_cast<uint32_t>(x * 7 + y * 131 + 17);
            }
        }
    }

    // Red is drawn from slightly outside 0 to 1. gfx_a2 is 1 half the time. Two thirds of
    // opacities come from the weighted list and one third are uniform.
    void random_style(Dice& dice) {
        program.gfx_r = dice.uniform(-0.1, 1.1), program.gfx_g = dice.uniform(0, 1), program.gfx_b = dice.uniform(0, 1);
        program.gfx_a2 = dice.below(2) ? 1 : dice.uniform(0, 1);
        program.gfx_a = dice.below(3) ? dice.pick(opacities) : dice.uniform(0, 1);
        program.gfx_mode = dice.pick(modes);
    }

    // Each dice call consumes the stream. Adding, removing or reordering a call here changes every
    // later value in the scene, and so its hash.
    void random_shape(Dice& dice, double w, double h) {
        const double x = dice.coord(-20, w + 20), y = dice.coord(-20, h + 20);
        switch (dice.below(11)) {
        // Elements of a braced list are evaluated left to right, so the dice calls in each
        // argument list run in the order written.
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
        // Cases 4 and 5 share one branch, so these short lines are 2 in 11 of the shapes.
        case 5: {
            // Short lines of the hit display: one pixel across, up to 40 down or up.
            const double dy = (dice.below(2) ? 1 : -1) * (1 + dice.below(40));
            // Three times in four the line is one pixel across. Otherwise its horizontal run is
            // any coordinate from -30 to 30.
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
        // The three zeros make a plain face the most common pick.
        static constexpr std::array<double, 12> flags = {0, 0, 0, 'b', 'i', 'u', 'R', 'V', 'M', 'S', 'O', 'Z'};
        if (dice.below(6) == 0) {
            call(gfx_setfont, {0});
            return;
        }
        double style = dice.pick(flags);
        // The extra style is drawn only after the list pick has already used the stream, and it
        // replaces that pick one time in eight.
        if (dice.below(8) == 0) style = 'Y';
        // The slot is 1, 2 or 3. The name is "Arial" three times in four, and size 14 is twice as
        // likely as 9 or 22.
        call(gfx_setfont, {1.0 + dice.below(3), text(dice.below(4) ? "Arial" : "Liberation Sans", 5),
                           dice.pick(std::array<double, 4>{9, 14, 14, 22}), style});
    }

    void random_text(Dice& dice, double w, double h) {
        static constexpr std::array<const char*, 6> labels = {"Release 120.5 ms  A2", "Attack", "-6.0 dB\nGain",
                                                              "W\xC3\xA9lt \xE2\x82\xAC 9", "gjpqy|", "ii..,,::;;"};
        // Text may start up to 30 pixels left of the frame and 15 above it, so glyphs are clipped
        // at those edges.
        program.gfx_x = dice.coord(-30, w), program.gfx_y = dice.coord(-15, h);
        const double id = text(dice.pick(labels), 6);
        // Half the calls pass only the string. The rest pass flags from 0 to 15, with 256 added
        // one time in three, and a right and bottom edge measured from the current position.
        if (dice.below(2)) {
            call(gfx_drawstr, {id});
        } else {
            call(gfx_drawstr, {id, dice.below(16) + (dice.below(3) ? 0.0 : 256.0), program.gfx_x + dice.coord(0, w),
                               program.gfx_y + dice.coord(0, h)});
        }
    }

    // The dice is seeded with 1000 plus the index, so scene 3 always draws from seed 1003.
    uint64_t shape_scene(int index) {
        Dice dice(1000 + static_cast<uint32_t>(index));
        static constexpr std::array<int32_t, 8> widths = {1, 3, 64, 97, 160, 160, 255, 1000};
        // The height ternary evaluates only its chosen branch. Scenes 0, 7, 14, 21, 28 and 35 take
        // height 600 without a dice call, so their later draws come from a different point in the
        // stream.
        const int32_t w = dice.pick(widths), h = index % 7 == 0 ? 600 : 1 + dice.below(120);
        begin_scene(dice, w, h);
        for (int i = 0; i < calls_per_scene; ++i) {
            if (i == 0 || dice.below(4) == 0) random_style(dice);
            random_shape(dice, w, h);
        }
        gfx.end_frame();
        return fnv1a(gfx.framebuffer);
    }

    // The dice is seeded with 5000 plus the index. This scene makes 20 rounds; in each, the style,
    // font and an extra shape change at random before a string is drawn.
    uint64_t text_scene(int index) {
        Dice dice(5000 + static_cast<uint32_t>(index));
        begin_scene(dice, 120 + dice.below(100), 20 + dice.below(80));
        for (int i = 0; i < calls_per_scene / 2; ++i) {
            if (dice.below(3) == 0) random_style(dice);
            if (dice.below(4) == 0) random_font(dice);
            // Shapes here use the framebuffer's actual size, because the frame size was drawn at
            // random inside begin_scene.
            if (dice.below(4) == 0) random_shape(dice, gfx.framebuffer.width(), gfx.framebuffer.height());
            random_text(dice, gfx.framebuffer.width(), gfx.framebuffer.height());
        }
        gfx.end_frame();
        return fnv1a(gfx.framebuffer);
    }

    // Plain lines (gfx_hq off, and under gfx_hq the ones it leaves exact):
    // every slope and length from 0 to fan_reach pixels, each in a cell of
    // its own; long lines of many slopes; lines clipped at every edge and
    // corner, from near and from far (up to the int32 range); lines drawn
    // through gfx_lineto, which draws backwards; rectangle frames.
    uint64_t line_scene(int index) {
        // Example: index 40 gives 40 / 33 = 1, so mode 1; then (40 % 33) / 3 = 2, so opacity 0.25;
        // and 40 % 3 = 1, so anti-aliasing without gfx_hq.
        const size_t per_mode = line_opacities.size() * 3;
        const double mode = line_modes[static_cast<size_t>(index) / per_mode];
        const double opacity = line_opacities[(static_cast<size_t>(index) % per_mode) / 3];
        const int variant = index % 3;  // no aa; aa; aa under gfx_hq
        const double aa = variant == 0 ? 0 : 1;
        // The dice is seeded with 9000 plus the index, a range clear of the shape and text seeds.
        // The dice here only sets colours, jitter and positions, never the mode or opacity.
        Dice dice(9000 + static_cast<uint32_t>(index));
        constexpr int cells = 2 * fan_reach + 1;
        // The frame is 19 × 21 + 37 = 436 pixels wide and 19 × 21 + 29 = 428 high.
        const int32_t w = cells * fan_cell + 37, h = cells * fan_cell + 29;  // widths off the row padding
        patterned_frame(variant == 2 ? 1 : 0, w, h);
        // Each call re-rolls colour and gfx_a2 but restores the scene's fixed opacity and mode, so
        // every section draws with the same weights.
        auto style = [&] {
            program.gfx_r = dice.uniform(0, 1), program.gfx_g = dice.uniform(0, 1), program.gfx_b = dice.uniform(0, 1);
            program.gfx_a2 = dice.below(2) ? 1 : dice.uniform(0, 1);
            program.gfx_a = opacity, program.gfx_mode = mode;
        };
        style();
        for (int dy = -fan_reach; dy <= fan_reach; ++dy) {
            for (int dx = -fan_reach; dx <= fan_reach; ++dx) {
                const double x = (dx + fan_reach) * fan_cell + fan_reach + 1.0;
                const double y = (dy + fan_reach) * fan_cell + fan_reach + 1.0;
                // The start is jittered by less than a pixel, so sub-pixel starts vary. The (0, 0)
                // cell draws a line shorter than one pixel.
                call(gfx_line, {x + dice.uniform(0, 0.99), y + dice.uniform(0, 0.99), x + dx, y + dy, aa});
            }
        }
        style();
        for (int i = 0; i < 24; ++i) {
            const double x = dice.coord(0, w), y = dice.coord(0, h);
            // 6.2832 is just above 2π, so every direction can occur. Lengths of up to 400 cross
            // most of the frame.
            const double angle = dice.uniform(0, 6.2832), length = dice.uniform(10, 400);
            call(gfx_line, {x, y, x + length * std::cos(angle), y + length * std::sin(angle), aa});
        }
        style();
        // The reaches run from just past the edge up to 3e9, beyond the int32 range.
        static constexpr std::array<double, 5> reach = {3, 40, 900, 1e6, 3e9};
        for (int i = 0; i < 60; ++i) {
            const double r = dice.pick(reach);
            // One endpoint coordinate in three stays inside the frame. The rest may lie up to r
            // outside it on either side.
            auto outside = [&](double size) { return dice.below(3) == 0 ? dice.coord(0, size) : dice.uniform(-r, size + r); };
            call(gfx_line, {outside(w), outside(h), outside(w), outside(h), aa});
        }
        for (int i = 0; i < 16; ++i) {
            const double x = dice.coord(-10, w + 10), y = dice.coord(-10, h + 10);
            // One time in two the horizontal run is multiplied by zero, which draws a line of zero
            // length.
            call(gfx_line, {x, y, x + dice.below(2) * dice.coord(-w, w), y, aa});
            call(gfx_line, {x, y, x, y + dice.coord(-h, h), aa});
        }
        style();
        program.gfx_x = dice.coord(0, w), program.gfx_y = dice.coord(0, h);
        // Each call continues from where the last one ended, starting at the gfx_x and gfx_y just
        // set.
        for (int i = 0; i < 12; ++i) call(gfx_lineto, {dice.coord(-20, w + 20), dice.coord(-20, h + 20), aa});
        for (int i = 0; i < 6; ++i) {
            call(gfx_rect, {dice.coord(-20, w), dice.coord(-20, h), dice.coord(0, w / 2), dice.coord(0, h / 2), 0});
        }
        // The hash is taken only after end_frame.
        gfx.end_frame();
        return fnv1a(gfx.framebuffer);
    }

    // Compares the hashes; on a difference, lists every scene's new hash.
    void check(const char* name, const std::vector<uint64_t>& expected, uint64_t (RasterCorpusTest::*scene)(int)) {
        std::string listing;
        std::vector<int> changed;
        for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
            // Every scene is drawn even after a mismatch, so the listing always covers the whole
            // table.
            const uint64_t h = (this->*scene)(i);
            char line[40];
            // Each entry looks like "0x0000000000000001ull," and every third one ends a line. That
            // matches the three-per-row layout of the tables, so the listing can be pasted in
            // directly. At 24 characters with the terminator, it fits the buffer.
            std::snprintf(line, sizeof line, "0x%016llxull,%s", static_cast<unsigned long long>(h), i % 3 == 2 ? "\n" : " ");
            listing += line;
            if (h != expected[static_cast<size_t>(i)]) changed.push_back(i);
        }
        if (!changed.empty()) {
            std::string which;
            for (const int i : changed) which += std::to_string(i) + " ";
            // The failure names each changed index, so a single scene can be replayed on its own.
            ADD_FAILURE() << name << ": scenes changed: " << which << "\nhashes now:\n" << listing;
        }
    }
};

// Entry i is the hash of shape_scene(i).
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

// Entry i is the hash of text_scene(i). It is only checked when "Arial" resolves to
// text_font_file.
const std::vector<uint64_t> text_hashes = {
    0x8c5a05ff4506d97aull, 0x76198536283688a6ull, 0xd6ed288bead7b7aeull,
    0x48e993fd09eb9492ull, 0x67c4ca776187b01dull, 0x88a49f4b3cc958d5ull,
    0x70a45e00f9157791ull, 0x2f61d42a4d7823bdull, 0x6ca87fd2830af351ull,
    0xf123aa7cc08cedd2ull, 0xb5329c3f8d4e12c0ull, 0x4fc4c22e353ed714ull,
    0x81bdb86fb1baaf0dull, 0x8f8a4e63f962d3daull, 0xf5a6431c0454ef31ull,
    0xcc0a5043bb7284adull,
};

// The 198 entries follow line_scene's index order: 33 per mode, and within a mode, 3 per opacity.
const std::vector<uint64_t> line_hashes = {
    0x63af3e4e58804b53ull, 0x81121b856595e64cull, 0x74d5733d0c198ecbull,
    0x515af498bf626cb8ull, 0xbd7c76d017541caaull, 0x12862c854be5a0c0ull,
    0x9c6efaaa500091c1ull, 0x098e4295bd89a6f9ull, 0x014f0ebaae2e5d85ull,
    0x9194351576199774ull, 0xab304c8d79bd2267ull, 0xe49dfe27734bc317ull,
    0x9deafcd2f427711eull, 0x92b5bed6782fe1eaull, 0x9c2209d43489e78cull,
    0x0a967816a379ae86ull, 0x59d7de3471ae99b6ull, 0x44672a3f3ef105dcull,
    0x569388d8db2b86f2ull, 0x6e935049ebbe0569ull, 0x6f5cc190c817feaaull,
    0x9f1673f174132c8dull, 0x6884d4e620e30a66ull, 0x26831416ce369655ull,
    0x3dacd943cecc867bull, 0x87d4114b0ce8b309ull, 0x0a051d09dc0bb659ull,
    0x92630a85790a1eedull, 0x92630a85790a1eedull, 0x92630a85790a1eedull,
    0x92630a85790a1eedull, 0x92630a85790a1eedull, 0x92630a85790a1eedull,
    0xe7ce0f1e8ea3cd53ull, 0xb498afac60dcbd1dull, 0x96b82a77e0c4c5c8ull,
    0xc07356576ae86647ull, 0x47f5d061a2e568e5ull, 0xaa785798e654b313ull,
    0x9db6622f3bea2d15ull, 0xc055f0ea6cc00a07ull, 0x65d1605c6debad66ull,
    0xd053a66b91cf6357ull, 0x465dc9635baf1a7eull, 0x60a02a7375791095ull,
    0xefec9b7cffaae93bull, 0x31a643e50aac568dull, 0x886f4b42c2b12cddull,
    0x40cab6c8511c4611ull, 0xb7c5fdc89a2164caull, 0x427666a348beca65ull,
    0x94b8ba1b533decd8ull, 0x1045922c25bf73acull, 0xf4feb92f48f4014bull,
    0xc98eda31653803caull, 0x164364a83493d3d4ull, 0x8dc390a29b73cb00ull,
    0x92630a85790a1eedull, 0x92630a85790a1eedull, 0x92630a85790a1eedull,
    0x92630a85790a1eedull, 0x92630a85790a1eedull, 0x92630a85790a1eedull,
    0x957536a8465c572eull, 0x1a42ed1705283f72ull, 0x551a294d70e16643ull,
    0x01975f0d69965c39ull, 0x6c8bc2b795c9ace2ull, 0xb1071686a5fd676bull,
    0x32a45260cd6171cfull, 0xadab143c28dd434aull, 0x58d1b4fbc8b99307ull,
    0x042cc11accbceabfull, 0xb193523963cbc97aull, 0x3c81598fc74e0378ull,
    0x60db16eeb01bcdabull, 0x3c4ca28e4e6863d4ull, 0xd420a4318524c121ull,
    0xe444e03ee53c9ff9ull, 0x602628fee1d33e53ull, 0x46ebad5cfb87a3a5ull,
    0xb9a905ffd5f3e214ull, 0xe15d3cdd9a561166ull, 0x68c57f2fcf68d539ull,
    0x738a4c7e081573a3ull, 0x839f063d20535cbbull, 0xc942c57d5399d20dull,
    0x1fa18d6ca4059fd0ull, 0x756c384acea71966ull, 0xb171a29c8201b062ull,
    0x92630a85790a1eedull, 0x92630a85790a1eedull, 0x92630a85790a1eedull,
    0x92630a85790a1eedull, 0x92630a85790a1eedull, 0x92630a85790a1eedull,
    0xe72b37e7bc9f6b74ull, 0xc1a43ef73b7f1f42ull, 0x4d888d62de9a5bccull,
    0x595bfebb96a4c259ull, 0x8cf2c36cd796743dull, 0x4f2d42332300c306ull,
    0xc8e2415e3261676full, 0x815baeed89a4efa1ull, 0x7fcff7681802a4d9ull,
    0xb188e3bbe534a434ull, 0x97383960773aece0ull, 0x4a6e4c8d00b588feull,
    0x1e751275e30c32ffull, 0x017a4c01d4ee59e7ull, 0x90b6a07e4476653eull,
    0x86b1bdebf9f5d00full, 0xc1fe640ec404d79cull, 0x1f234e4da045b7c2ull,
    0xd864b5b9bda2dd3bull, 0x84164158471a4a81ull, 0x0d6ba4eb819b22ccull,
    0x340a2d9adcd3979bull, 0xf05e3e9351b8a5d1ull, 0xff1d983bf3542f8bull,
    0xbab330a49292e40aull, 0x1cf380c4d8e41bd2ull, 0xacaa8bdec56350f7ull,
    0xa32a4dd8dda25e56ull, 0x6da77b31c2e9ae1full, 0xdcd018ccf4060eacull,
    0x92630a85790a1eedull, 0x92630a85790a1eedull, 0x92630a85790a1eedull,
    0x98df3035626e8b60ull, 0x28c0acfcdd0daafaull, 0xed3b23403f7e7896ull,
    0xf44942ebd736e1c8ull, 0xb66bbc33b0550e44ull, 0xeb975bee9c634b48ull,
    0x19088479fdf859dcull, 0xead49acda0aeb612ull, 0xa105d30b236e273bull,
    0xd59df5c0239312f0ull, 0x7c6000859962ad0bull, 0x370fd8a6385dcaa3ull,
    0x485dd088c209c2a0ull, 0xc1d1eb9dddabbe99ull, 0x464ee5c854f1e54aull,
    0x7251a83f7ecec716ull, 0xbb331e6390c9056full, 0xf56cfc99399490c4ull,
    0x289c9916921a1a32ull, 0x93dd112c6dd2bdeeull, 0xc8f91dcde780a3cfull,
    0x795692152cbed6b8ull, 0xadad39a45ca78853ull, 0xad672bb2a9c18c36ull,
    0x114054d8ad8ec213ull, 0x7a4743818a4636a1ull, 0x4a24aba626e7d5d8ull,
    0xed7165aa6f6777e0ull, 0x658b55fe9a2e5163ull, 0xb0ce2b33a0572e04ull,
    0x92630a85790a1eedull, 0x92630a85790a1eedull, 0x92630a85790a1eedull,
    0x8b9c881a7460b874ull, 0x77432fd3aeba45a1ull, 0x4cc048f9437a0ff9ull,
    0x11c1cd109c6d33f8ull, 0x2ceafffdfc0f1a8dull, 0x7c132c0bc86de1c0ull,
    0x5cf41a0aa88066e3ull, 0xc2bb73e5a9699f10ull, 0x806b4f62e3555172ull,
    0x903424a39c07ef4eull, 0x3342401287b018e6ull, 0x17d9238a023ea2e6ull,
    0x15556ad8e7a6dabcull, 0xf1e4b7ae309faeffull, 0xbe7263374c3fefc2ull,
    0xe41ec367719dd81eull, 0x0ea53c94ff6b72aaull, 0x71b474b5ba9c4161ull,
    0x5351050e5d9f0a7dull, 0xad56819103256237ull, 0x293491f768dd7ab4ull,
    0x98db27d20358c464ull, 0xd2a5bf92a89cbf1cull, 0x2ff21de9e9806569ull,
    0x7f8a01b89526147bull, 0x9e0c4d584784593cull, 0x61b58beddc6ac0d9ull,
    0x61cbfa68eb0b421eull, 0x7e3ecb57f8f77c5cull, 0x1ff9069ceff9466dull,
    0x92630a85790a1eedull, 0x92630a85790a1eedull, 0x92630a85790a1eedull,
    0x536792164171744aull, 0x73bd3ed18eb6d3e6ull, 0x4f4c40a4f63e69e6ull,
};

TEST_F(RasterCorpusTest, ShapeScenesDrawAsBefore) {
    // The size check runs before any drawing, so a table and a count that disagree fail at once
    // instead of reading past the table.
    ASSERT_EQ(shape_hashes.size(), static_cast<size_t>(shape_scene_count));
    check("shapes", shape_hashes, &RasterCorpusTest::shape_scene);
}

TEST_F(RasterCorpusTest, LineScenesDrawAsBefore) {
    ASSERT_EQ(line_hashes.size(), static_cast<size_t>(line_scene_count));
    check("lines", line_hashes, &RasterCorpusTest::line_scene);
}

TEST_F(RasterCorpusTest, TextScenesDrawAsBefore) {
    // Opening a small frame and setting font slot 1 to "Arial" at 14 shows which font file this
    // system supplies for that name.
    frame(8, 8);
    call(gfx_setfont, {1, text("Arial", 5), 14});
    const CachedFont* font = gfx.current_font();
    // The text scenes are skipped when there is no current font, no face, or a face whose file
    // path lacks text_font_file, since glyphs from another font would change every hash.
    if (!font || !font->face() || font->face()->file().find(text_font_file) == std::string::npos) {
        GTEST_SKIP() << "the text hashes were taken with " << text_font_file << ", which \"Arial\" does not match here";
    }
    ASSERT_EQ(text_hashes.size(), static_cast<size_t>(text_scene_count));
    check("text", text_hashes, &RasterCorpusTest::text_scene);
}

}  // namespace
}  // namespace jsfx::test
