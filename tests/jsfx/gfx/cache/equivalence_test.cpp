// The draw-call cache never changes a picture: the same drawing, frame
// after frame, gives the same framebuffer, images, drawing variables and
// pixel reads with the cache on and off. Driven by a sample editor and by
// random drawing scripts whose regions change now and then.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../cache_test_rig.h"
#include "jsfx/gfx/builtins/cache.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/image.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/builtins/hq.h"
#include "support/sample_editor.h"

namespace jsfx::test {
namespace {

constexpr int sample_editor_regions = 10;

TEST(CacheEquivalenceTest, SampleEditorFrameAfterFrame) {
    CacheRig rig;
    SampleEditorState state;
    int restored = 0;
    const auto frame = [&](int32_t w = sample_editor_width) {
        rig.frame(
            [&](Program& p) {
                const int n = SampleEditor(p).frame(state);
                if (!p.gfx->cache.disabled) restored = n;
            },
            w, sample_editor_height);
        return rig.sides_agree();
    };
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(frame()) << "warm-up " << i;
    EXPECT_TRUE(frame());
    EXPECT_EQ(restored, sample_editor_regions) << "an idle frame restores every region";

    struct Step {
        const char* name;
        int frames;
        void (*change)(SampleEditorState&, int frame);
    } steps[] = {
        {"a knob dragged", 12, [](SampleEditorState& s, int f) { s.knobs[2] = 0.3 + 0.02 * f; }},
        {"idle", 5, [](SampleEditorState&, int) {}},
        {"the waveform moving", 8, [](SampleEditorState& s, int f) { s.wave_phase = 0.4 * f; }},
        {"a button hovered now and then", 10, [](SampleEditorState& s, int f) { s.hovered_button = f / 3 % 4; }},
        {"another help line", 4, [](SampleEditorState& s, int) { s.help = "Click a preset to load it."; }},
        {"idle until the suspensions run out", cache_suspend_begins + 3, [](SampleEditorState&, int) {}},
    };
    for (const Step& step : steps) {
        for (int f = 0; f < step.frames; ++f) {
            step.change(state, f);
            EXPECT_TRUE(frame()) << step.name << ", frame " << f;
        }
    }
    EXPECT_EQ(restored, sample_editor_regions);

    // A wider window, then the first size again.
    for (int f = 0; f < 4; ++f) EXPECT_TRUE(frame(sample_editor_width + 50)) << "wider, frame " << f;
    for (int f = 0; f < 4; ++f) EXPECT_TRUE(frame()) << "back, frame " << f;
}

// A drawing script made from seeds: one for the background and one per
// region. A region draws a random mix of every kind of drawing call, mostly
// inside its rectangle, sometimes across it; now and then it reads pixels,
// nests a bracket, draws into images, blits the framebuffer or defines a font.
class RandomScript {
public:
    static constexpr int regions = 4;
    static constexpr int32_t width = 96, height = 72;

    uint32_t background_seed = 1;
    std::array<uint32_t, regions> region_seeds{1, 2, 3, 4};
    // Regions open brackets of their own.
    bool brackets = true;
    // The calls a frame's record cannot follow (pixel reads, blits, images,
    // fonts, brackets) come only one time in twenty.
    bool rarely_beyond_records = false;

    // Runs the script; what it reads and what the built-ins return go to `log`.
    void run(Program& p, std::vector<double>& log) const {
        std::mt19937 bg(background_seed);
        if (bg() % 10 != 0) {  // sometimes the first drawing comes inside a bracket
            call(p, gfx_set, {unit(bg), unit(bg), unit(bg)});
            call(p, gfx_rect, {0, 0, width, height});
        }
        *p.get_writable_string(1) = "Liberation Sans";
        for (int r = 0; r < regions; ++r) region(p, r, log);
    }

private:
    static constexpr int pen_move = 26;
    static bool beyond_records(int op) { return (op >= 11 && op <= 13) || (op >= 19 && op <= 25); }

    static double unit(std::mt19937& rng) { return static_cast<double>(rng() % 1001) / 1000.0; }
    static double between(std::mt19937& rng, double lo, double hi) { return lo + unit(rng) * (hi - lo); }

    void region(Program& p, int r, std::vector<double>& log) const {
        std::mt19937 rng(region_seeds[r]);
        const double x0 = (r % 2) * width / 2.0, y0 = (r / 2) * height / 2.0;
        const double w = width / 2.0, h = height / 2.0;
        // Coordinates mostly where the shapes they start stay inside the
        // region, one in forty reaching across it.
        const auto px = [&] { return rng() % 40 == 0 ? between(rng, -10, width + 10) : between(rng, x0 + 6, x0 + w - 22); };
        const auto py = [&] { return rng() % 40 == 0 ? between(rng, -10, height + 10) : between(rng, y0 + 6, y0 + h - 18); };
        const double id = r + 1;
        log.push_back(0);  // a marker per region, so logs line up
        if (brackets) call(p, gfx_cache_begin, {id});
        const int calls = 3 + static_cast<int>(rng() % 12);
        for (int i = 0; i < calls; ++i) {
            int op = static_cast<int>(rng() % 27);
            if (rarely_beyond_records && beyond_records(op) && rng() % 20 != 0) op = pen_move;
            switch (op) {
            case 0: call(p, gfx_set, {unit(rng), unit(rng), unit(rng), between(rng, 0.3, 1), double(rng() % 3 == 0 ? 1 : 0)}); break;
            case 1: call(p, gfx_rect, {px(), py(), between(rng, 1, 12), between(rng, 1, 10), double(rng() % 2)}); break;
            case 2: call(p, gfx_line, {px(), py(), px(), py(), double(rng() % 2)}); break;
            case 3:
                if (rng() % 2) p.gfx_x = px(), p.gfx_y = py();
                log.push_back(call(p, gfx_lineto, {px(), py()}));
                break;
            case 4: call(p, gfx_circle, {px(), py(), between(rng, 1, 6), double(rng() % 2), double(rng() % 2)}); break;
            case 5: call(p, gfx_arc, {px(), py(), between(rng, 2, 6), between(rng, -3, 3), between(rng, -3, 3)}); break;
            case 6: call(p, gfx_triangle, {px(), py(), px(), py(), px(), py()}); break;
            case 7: call(p, gfx_roundrect, {px(), py(), between(rng, 4, 12), between(rng, 4, 10), 3}); break;
            case 8: call(p, gfx_gradrect, {px(), py(), 8, 6, unit(rng), unit(rng), unit(rng), 1, 0.01, 0, -0.01, 0}); break;
            case 9: {
                *p.get_writable_string(0) = rng() % 2 ? "Ab1" : "xy";
                p.gfx_x = between(rng, x0 + 5, x0 + 12), p.gfx_y = py();
                if (rng() % 2) {
                    call(p, gfx_drawstr, {0});
                } else {
                    call(p, gfx_drawstr, {0, double(rng() % 16), p.gfx_x + 14, p.gfx_y + 10});
                }
                log.insert(log.end(), {p.gfx_x, p.gfx_y});
                break;
            }
            case 10: {
                double n = between(rng, -50, 50), digits = double(rng() % 3);
                p.gfx_x = between(rng, x0 + 5, x0 + 8), p.gfx_y = py();
                gfx_drawnumber(p, &n, &digits);
                log.push_back(p.gfx_x);
                break;
            }
            case 11:
                set_image_dim(p, 0, 6, 5);
                p.gfx_x = px(), p.gfx_y = py();
                call(p, gfx_blit, {0, between(rng, 0.5, 1.5), rng() % 8 == 0 ? 0.3 : 0.0});
                break;
            case 12:
                set_image_dim(p, 0, 6, 5);
                p.gfx_dest = 0;
                call(p, gfx_rect, {between(rng, -1, 5), between(rng, -1, 4), 3, 3});
                p.gfx_dest = -1;
                break;
            case 13: set_image_dim(p, 1, double(3 + rng() % 3), 4); break;
            case 14: call(p, gfx_hq_line, {px(), py(), px(), py(), between(rng, 0.5, 3)}); break;
            case 15: call(p, gfx_hq_arc, {px(), py(), between(rng, 2, 6), -1, 2, between(rng, 0.5, 3), double(rng() % 2)}); break;
            case 16: call(p, gfx_hq_rrect, {px(), py(), between(rng, 3, 12), between(rng, 3, 9), 2}); break;
            case 17: call(p, gfx_hq_disc, {px(), py(), between(rng, 1, 5)}); break;
            case 18: {
                for (int k = 0; k < 5; ++k) p.memory[k] = x0 + 6 + k * 6, p.memory[10 + k] = py();
                call(p, gfx_hq_area, {0, 10, 5, y0 + h - 6, 0});
                break;
            }
            case 19: {
                double rgb[3] = {-1, -1, -1};
                p.gfx_x = px(), p.gfx_y = py();
                p.gfx_dest = rng() % 4 == 0 ? 0 : -1;
                gfx_getpixel(p, &rgb[0], &rgb[1], &rgb[2]);
                p.gfx_dest = -1;
                log.insert(log.end(), {rgb[0], rgb[1], rgb[2]});
                break;
            }
            case 20: log.push_back(call(p, gfx_setfont, {rng() % 2 ? 1.0 : 0.0, 1, 11})); break;
            case 21:
                if (rng() % 6 == 0) call(p, gfx_setfont, {1, 1, double(10 + rng() % 3)});
                break;
            case 22:
                if (rng() % 6 == 0) call(p, gfx_blit, {-1, 0.5, 0});
                break;
            case 23:
                if (rng() % 8 == 0) {
                    call(p, gfx_cache_begin, {99});
                    call(p, gfx_cache_end, {99, 0, 0, 4, 4});
                }
                break;
            case 24: {
                p.gfx_dest = 1;
                call(p, gfx_circle, {2, 2, 2, 1});
                p.gfx_dest = -1;
                p.gfx_x = px(), p.gfx_y = py();
                call(p, gfx_blit, {1, 1, 0});
                break;
            }
            case 25:
                p.gfx_x = px(), p.gfx_y = py();
                call(p, gfx_blit, {1, 1, 0});
                break;
            default: p.gfx_x = px(), p.gfx_y = py(); break;
            }
        }
        // Sometimes the end is forgotten: the next regions' brackets nest
        // in this one, and the frame ends inside it.
        if (!brackets || rng() % 60 == 0) return;
        // Rectangles: the region, sometimes split in two or a little short.
        const double shrink = rng() % 5 == 0 ? 4 : 0;

        if (rng() % 4 == 0) {
            call(p, gfx_cache_end, {id, x0, y0, w, h / 2, x0, y0 + h / 2, w - shrink, h / 2});
        } else {
            call(p, gfx_cache_end, {id, x0, y0, w - shrink, h});
        }
    }
};

// One in how many frames a region, the background or the window size changes.
struct ChangeOdds {
    uint32_t region, background, size;
};

// Frames of the script on both sides of the rig, each held against the
// other. Most frames repeat the last; now and then a region, the background
// or the window size changes.
void run_frames(CacheRig& rig, RandomScript& script, std::mt19937& evolve, int frames, ChangeOdds odds) {
    std::array<std::vector<double>, 2> logs;
    int32_t w = RandomScript::width;
    for (int frame = 0; frame < frames; ++frame) {
        for (uint32_t& s : script.region_seeds) {
            if (evolve() % odds.region == 0) s = evolve();
        }
        if (evolve() % odds.background == 0) script.background_seed = evolve();
        if (evolve() % odds.size == 0) w = w == RandomScript::width ? RandomScript::width + 8 : RandomScript::width;
        logs[0].clear(), logs[1].clear();
        rig.frame([&](Program& p) { script.run(p, logs[p.gfx->cache.disabled ? 1 : 0]); }, w, RandomScript::height);
        ASSERT_TRUE(rig.sides_agree()) << "frame " << frame;
        ASSERT_EQ(logs[0], logs[1]) << "frame " << frame;
    }
}

TEST(CacheEquivalenceTest, RandomScriptsFrameAfterFrame) {
    uint64_t hits = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 evolve(seed);
        RandomScript script;
        script.background_seed = evolve();
        for (uint32_t& s : script.region_seeds) s = evolve();
        CacheRig rig;
        run_frames(rig, script, evolve, 200, {30, 40, 40});
        if (HasFatalFailure()) return;
        for (int id = 1; id <= RandomScript::regions; ++id) {
            if (const CacheEntry* e = rig.cached.gfx.cache.find_entry(id)) hits += e->hits;
        }
    }
    EXPECT_GT(hits, 200u) << "the cache restored regions often, so both ways were compared";
}

// Every frame of the cached side recorded first, as a view records its idle
// frames: with the regions' own brackets (which a frame's record gives way
// to) and without, where most frames repeat the last one whole. With
// gfx_clear at -1 a frame whose background is left out draws over the last
// picture, which no repeat may stand for.
TEST(CacheEquivalenceTest, RandomScriptsWithEveryFrameRecorded) {
    int reused = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 evolve(seed + 100);
        RandomScript script;
        script.brackets = seed % 3 == 0;
        script.rarely_beyond_records = true;
        script.background_seed = evolve();
        for (uint32_t& s : script.region_seeds) s = evolve();
        CacheRig rig;
        rig.cached.reuse = FrameReuse::when_repeated;
        const double clear = seed % 2 == 0 ? -1 : 0;
        rig.cached.program.gfx_clear = rig.plain.program.gfx_clear = clear;
        run_frames(rig, script, evolve, 150, {40, 30, 50});
        if (HasFatalFailure()) return;
        reused += rig.cached.frames_reused;
    }
    EXPECT_GT(reused, 300) << "frames repeated often, so both ways were compared";
}

}  // namespace
}  // namespace jsfx::test
