// The hit display drawn from synthetic rings: which hits count, the span
// that follows their spacing, the choice of at most eight, how an earlier
// hit is cut and fades, and the scale of the traces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effect/script_ops.h"
#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

// Writes the rings the signal path fills: per display block the input and
// output extremes, and the hit ring.
class Rings {
public:
    explicit Rings(Kaltrop_Program& p) : p_(p) {}

    // Block b holds input and output values of +-in and +-out.
    void block(double b, double in, double out) {
        const double w = script::mod(b, p_.ring_n);
        script::cell(p_, p_.wi_mx + w) = in;
        script::cell(p_, p_.wi_mn + w) = -in;
        script::cell(p_, p_.wo_mx + w) = out;
        script::cell(p_, p_.wo_mn + w) = -out;
    }
    // A hit starting at block `start`: `level` for its first 12 blocks, then
    // `tail` up to `length` blocks; the output at `gain` times the input.
    void hit(double start, double level, double tail = 0.1, int length = 100, double gain = 0.5) {
        script::cell(p_, p_.hit_b + script::mod(p_.hit_w, p_.hit_n)) = start;
        p_.hit_w += 1;
        for (int j = 0; j < length; ++j) {
            const double v = j < 12 ? level : tail * level;
            block(start + j, v, v * gain);
        }
    }
    // The newest complete block is `last`.
    void now(double last) { p_.bc = last + 1; }

private:
    Kaltrop_Program& p_;
};

double db(double level) { return 20 * std::log10(level + 1e-9); }

double table(const Kaltrop_Program& p, double base, int i) { return p.memory[static_cast<int>(base) + i]; }

TEST(HitDisplay, EmptyRingsShowTheScreenAndTheZeroLine) {
    EditorRig rig;
    rig.frames(2);
    const Kaltrop_Program& p = rig.program();
    EXPECT_EQ(p.nl, 0);
    EXPECT_EQ(p.span_ms, 1000);
    const auto scr = static_cast<uint32_t>(p.tk_scr);
    const auto grid = static_cast<uint32_t>(p.tk_grid);
    const int x = static_cast<int>(p.wx), y = static_cast<int>(p.wy);
    const int w = static_cast<int>(p.ww), h = static_cast<int>(p.wh);
    EXPECT_EQ(rig.count(grid, x, static_cast<int>(p.y0), w, 1), w);
    EXPECT_EQ(rig.count(scr, x, y, w, h) + rig.count(grid, x, y, w, h), w * h);
}

TEST(HitDisplay, PeaksCountOnlyRecentCompleteHits) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    Rings rings(p);
    rings.hit(3000, 0.9);    // 7000 blocks back: too old
    rings.hit(9000, 0.5);    // counted: the first 12 blocks only
    rings.block(9012, 1, 1);  // louder, but after them
    rings.hit(9990, 0.25);   // only 11 of its first blocks are complete
    rings.block(10001, 1, 1);
    rings.hit(10005, 0.9);   // not yet complete
    rings.now(10000);
    rig.frame();
    EXPECT_EQ(p.nh, 4);
    EXPECT_EQ(table(p, p.hpk, 0), -200);
    EXPECT_DOUBLE_EQ(table(p, p.hpk, 1), db(0.25));
    EXPECT_DOUBLE_EQ(table(p, p.hpk, 2), db(0.5));
    EXPECT_EQ(table(p, p.hpk, 3), -200);
    EXPECT_DOUBLE_EQ(p.top, db(0.5));
    EXPECT_EQ(p.nl, 2);
    EXPECT_EQ(table(p, p.lst, 0), 9990);
    EXPECT_EQ(table(p, p.lst, 1), 9000);
}

TEST(HitDisplay, SpanFollowsTheMedianGapOfLoudHits) {
    struct Case {
        const char* name;
        std::vector<double> starts;
        std::vector<double> levels;  // empty: all 0.5
        double span;
    };
    const Case cases[] = {
        {"every 200 blocks", {1000, 1200, 1400, 1600}, {}, 220},
        {"every 2 s", {1000, 3000, 5000}, {}, 1500},
        {"every 50 blocks", {1000, 1050, 1100, 1150}, {}, 150},
        {"median of unsorted gaps", {1000, 1100, 1400, 1600}, {}, 220},
        {"quiet hits do not count", {1000, 1100, 1200, 1500}, {0.5, 0.05, 0.05, 0.5}, 550},
        {"one hit", {1000}, {}, 1000},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        Kaltrop_Program& p = rig.program();
        rig.frame();
        ASSERT_EQ(p.span_ms, 1000);
        Rings rings(p);
        for (size_t i = 0; i < c.starts.size(); ++i) rings.hit(c.starts[i], c.levels.empty() ? 0.5 : c.levels[i]);
        rings.now(c.starts.back() + 300);
        rig.frame();
        EXPECT_DOUBLE_EQ(p.span_t, c.span) << c.name;
        EXPECT_DOUBLE_EQ(p.span_ms, 1000 + 0.15 * (c.span - 1000)) << c.name << ": glides 15 % per frame";
        rig.frames(200);
        EXPECT_NEAR(p.span_ms, c.span, 1e-6) << c.name;
    }
}

TEST(HitDisplay, ChoosesAtMostEightHitsWithinThirtyDecibels) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    Rings rings(p);
    for (int i = 0; i < 10; ++i) rings.hit(1000 + 100 * i, 0.5);
    rings.hit(2100, 0.05);   // 20 dB below: drawn, scaled as 12 dB below
    rings.hit(2200, 0.008);  // about 36 dB below: left out
    rings.now(2400);
    rig.frame();
    EXPECT_EQ(p.nl, 8);
    EXPECT_EQ(table(p, p.lst, 0), 2100);
    EXPECT_DOUBLE_EQ(table(p, p.lsp, 0), db(0.05));
    for (int n = 1; n < 8; ++n) EXPECT_EQ(table(p, p.lst, n), 1900 - 100 * (n - 1)) << n;
    EXPECT_TRUE(rig.any(static_cast<uint32_t>(p.tk_sin), static_cast<int>(p.wx), static_cast<int>(p.wy),
                        static_cast<int>(p.ww), static_cast<int>(p.wh)))
        << "the newest hit's input band";
    rig.paint([](Kaltrop_Program& q) { q.draw_hit(0); });
    EXPECT_DOUBLE_EQ(p.ref, std::pow(10, (db(0.5) - 12) / 20));
}

TEST(HitDisplay, EarlierHitIsCutByAnEquallyLoudOneAndFades) {
    struct Case {
        const char* name;
        double newer_level;
        double last_block;
        double end, length, alpha;
    };
    const Case cases[] = {
        {"cut at the newer start", 0.5, 1500, 1200, 200, 0.45 * (1 - 0.3 / 1.5)},
        {"a much quieter hit does not cut", 0.1, 1500, 1501, 501, 0.45 * (1 - 0.3 / 1.5)},
        {"gone 1.5 s after its successor began", 0.5, 2700, 1200, 200, 0},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        Kaltrop_Program& p = rig.program();
        rig.frame();
        Rings rings(p);
        rings.hit(1000, 0.5);
        rings.hit(1200, c.newer_level);
        rings.now(c.last_block);
        rig.paint([](Kaltrop_Program& q) {
            q.on_gfx();
            q.span_ms = 1000;
            q.draw_hit(1);
        });
        EXPECT_EQ(p.endb, c.end) << c.name;
        EXPECT_EQ(p.len, c.length) << c.name;
        EXPECT_NEAR(p.alpha, c.alpha, 1e-12) << c.name;
    }
}

TEST(HitDisplay, TracesReachFullHeightFromOnePointSixTimesTheReference) {
    // Only the level after the first 12 blocks differs between the cases.
    auto draw = [](double tail) {
        EditorRig rig;
        Kaltrop_Program& p = rig.program();
        rig.frame();
        Rings rings(p);
        rings.hit(1000, 0.5, tail, 400, 1);
        rings.now(1399);
        rig.frame();
        std::vector<uint32_t> pixels;
        for (int y = static_cast<int>(p.mid_top); y < p.mid_top + p.scr_h; ++y)
            for (int x = static_cast<int>(p.cx0); x < p.cx1; ++x) pixels.push_back(rig.pixel(x, y));
        return pixels;
    };
    const auto above = draw(1.65);
    EXPECT_EQ(draw(2), above);
    EXPECT_NE(draw(1.2), above);
}

}  // namespace
}  // namespace jsfx::test
