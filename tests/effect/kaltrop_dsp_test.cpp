// The envelope shaper's signal path, driven through the program host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effect/kaltrop_signals.h"
#include "effect/script_ops.h"

namespace jsfx {
namespace {

using test::drum_loop;
using test::KaltropRig;
using test::KaltropSettings;
using test::StereoSignal;

constexpr double offset = 1e-16;  // the host's denormal offset

StereoSignal tone(double rate, double seconds, double amplitude) {
    StereoSignal s;
    for (size_t i = 0; i < static_cast<size_t>(rate * seconds); ++i) {
        s.left.push_back(amplitude * std::sin(0.05 * static_cast<double>(i)));
        s.right.push_back(amplitude * std::cos(0.031 * static_cast<double>(i)));
    }
    return s;
}

// Counts the frames where the output is not the input delayed by `delay`
// (after the host's offset) and scaled by `gain`.
size_t frames_not_delayed(const StereoSignal& in, const StereoSignal& out, size_t delay, double gain = 1) {
    size_t bad = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const double l = i < delay ? 0 : script::flush((in.left[i - delay] + offset) * gain);
        const double r = i < delay ? 0 : script::flush((in.right[i - delay] + offset) * gain);
        if (out.left[i] != l || out.right[i] != r) ++bad;
    }
    return bad;
}

// Settings and signals for which the shaper must change nothing but the delay.
TEST(KaltropSignalPath, NeutralSettingsDelayTheInputBitForBit) {
    KaltropSettings sustain_zero;
    sustain_zero.mode = 0;
    KaltropSettings time_mode;
    time_mode.mode = 2;
    time_mode.release_time = 15;
    const struct {
        const char* name;
        KaltropSettings settings;
        bool loud;  // drum loop; otherwise a tone too quiet to be a hit
    } cases[] = {{"neutral", {}, true}, {"sustain mode at 0 %", sustain_zero, true}, {"time mode, no hit", time_mode, false}};
    for (const auto& c : cases) {
        for (double rate : {44100.0, 48000.0, 96000.0, 192000.0, 768000.0}) {
            for (int32_t block : {1, 64, 1000}) {
                SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz, block " << block);
                KaltropRig rig(rate, c.settings, block);
                const StereoSignal in = c.loud ? drum_loop(rate, 0.6) : tone(rate, 0.3, 0.0009);
                const StereoSignal out = rig.run(in, block);
                EXPECT_EQ(frames_not_delayed(in, out, static_cast<size_t>(rig.program->la)), 0u);
                EXPECT_EQ(rig.program->hit_w, c.loud ? 3 : 0);
            }
        }
    }
}

TEST(KaltropSignalPath, InputAndOutputGainsScaleTheDelayedSignal) {
    const double in_gain = std::exp(-6 * 0.11512925464970229);
    const double out_gain = std::exp(7.5 * 0.11512925464970229);
    KaltropSettings s;
    s.input_db = -6;
    KaltropRig rig_in(48000, s);
    const StereoSignal in = drum_loop(48000, 0.5);
    EXPECT_EQ(frames_not_delayed(in, rig_in.run(in), 96, in_gain), 0u);
    s.input_db = 0;
    s.output_db = 7.5;
    KaltropRig rig_out(48000, s);
    EXPECT_EQ(frames_not_delayed(in, rig_out.run(in), 96, out_gain), 0u);
}

// The worked values: one sample with a prepared detector state, then the
// gain the computer arrived at (before smoothing).
TEST(KaltropSignalPath, GainComputerWorkedValues) {
    const auto db = [](double x) { return std::pow(10.0, x / 20); };
    struct Case {
        const char* name;
        KaltropSettings settings;
        double level, pk, es2, t0, ns, ea;
        double expected_g, expected_at;
    };
    KaltropSettings scale2, time300, sustain50, decay2, sustain6, attack50;
    scale2.release_scale = 2;
    time300.mode = 2;
    sustain50.mode = 0;
    sustain50.release_sustain = 50;
    decay2.decay = 2;
    sustain6.sustain = 6;
    attack50.attack = 50;
    const double c_att = 1 - std::exp(-1 / (0.008 * 48000));
    const double attack_target = 0.5 * db(-10);  // ea after this sample
    const Case cases[] = {
        {"scale x2, 30 dB below the peak", scale2, db(-30), 1, 0, 0, 100, db(-30), 9, 0},
        {"time 300 ms, 7200 samples on, 40 dB below", time300, db(-40), 1, 0, 0, 7200, db(-40), 10, 0},
        {"sustain 50 %, 6 dB below the slow follower", sustain50, db(-6), 1, 1, -1, 100, db(-6), 6, 0},
        {"decay x2, 6 dB below the peak", decay2, db(-6), 1, 0, 0, 100, db(-6), 3, 0},
        {"sustain +6 dB, 6 dB below the peak", sustain6, db(-6), 1, 0, 0, 100, db(-6), 3, 0},
        {"attack 50 %, 10 dB above the attack envelope", attack50, 0.5, 0.5, 0, 0, 100,
         (attack_target - 0.5 * c_att) / (1 - c_att), 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaltropRig rig(48000, c.settings);
        rig.run(StereoSignal{{0.0}, {0.0}});
        Kaltrop_Program& p = *rig.program;
        p.e = 0;
        p.pk = c.pk;
        p.es2 = c.es2;
        p.hc2 = 100;
        p.sl = c.level;
        p.mxl = 1;
        p.armed = 0;
        p.t0 = c.t0;
        p.ns = c.ns;
        p.ea = c.ea;
        p.spl[0] = c.level;
        p.spl[1] = -c.level;
        p.on_sample();
        EXPECT_NEAR(p.g, c.expected_g, 1e-6);
        EXPECT_NEAR(p.at, c.expected_at, 1e-6);
        EXPECT_EQ(p.hit_w, 0);
    }
}

// One drum hit after 100 ms of silence: a noise burst that falls 60 dB in
// 600 ms. Returns the gain (output against input) in dB over a window
// measured from the hit's start, the output aligned by the look-ahead.
class OneHit : public ::testing::Test {
protected:
    static constexpr double rate = 48000;
    static constexpr size_t start = 4800;

    OneHit() {
        const size_t n = static_cast<size_t>(rate * 1.2);
        hit.left.assign(n, 0.0);
        hit.right.assign(n, 0.0);
        uint32_t state = 99;
        for (size_t i = start; i < n; ++i) {
            const double t = static_cast<double>(i - start) / rate;
            const double level = std::pow(10.0, -t * 100 / 20);  // -100 dB per second
            state = state * 1664525u + 1013904223u;
            const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
            hit.left[i] = 0.9 * level * noise;
            hit.right[i] = 0.9 * level * noise * 0.8;
        }
    }

    double gain_db(const KaltropSettings& s, double from_ms, double to_ms) {
        KaltropRig rig(rate, s);
        const StereoSignal out = rig.run(hit);
        last_hits = rig.program->hit_w;
        last_stamp = script::cell(*rig.program, rig.program->hit_b);
        const size_t la = static_cast<size_t>(rig.program->la);
        double in_energy = 0, out_energy = 0;
        for (size_t i = start + static_cast<size_t>(from_ms * 48); i < start + static_cast<size_t>(to_ms * 48); ++i) {
            in_energy += hit.left[i] * hit.left[i] + hit.right[i] * hit.right[i];
            out_energy += out.left[i + la] * out.left[i + la] + out.right[i + la] * out.right[i + la];
        }
        return 10 * std::log10(out_energy / in_energy);
    }

    StereoSignal hit;
    double last_hits = 0, last_stamp = 0;
};

TEST_F(OneHit, IsDetectedOnceAndStampedWhereItLeavesTheLookAhead) {
    KaltropSettings neutral;
    EXPECT_NEAR(gain_db(neutral, 0, 500), 0, 1e-9);
    EXPECT_EQ(last_hits, 1);
    EXPECT_EQ(last_stamp, std::floor((start + 96) / 48.0));
}

TEST_F(OneHit, ReleaseModesShapeTheTail) {
    KaltropSettings scale2, scale_half, sustain_up, sustain_down, time120, decay2, sustain_lift;
    scale2.release_scale = 2;
    scale_half.release_scale = 0.5;
    sustain_up.mode = sustain_down.mode = 0;
    sustain_up.release_sustain = 50;
    sustain_down.release_sustain = -50;
    time120.mode = 2;
    time120.release_time = 120;
    decay2.decay = 2;
    sustain_lift.sustain = 6;
    // The input falls 100 dB/s, so its body (the first 12 dB) lasts about
    // 120 ms and by 300 ms it lies about 30 dB below the peak.
    const struct {
        const char* name;
        KaltropSettings settings;
        double from_ms, to_ms, low_db, high_db;
    } cases[] = {
        // Scale x2 takes back half of the depth below the body: about +9 dB at -30 dB.
        {"scale x2, tail", scale2, 280, 320, 6, 12},
        {"scale x2, body", scale2, 20, 60, -1.5, 1.5},
        // Scale x0.5 doubles the depth below the body: about -18 dB.
        {"scale x0.5, tail", scale_half, 280, 320, -22, -14},
        // Sustain ±50 %: the distance to the 300 ms follower (about 21 dB there), once.
        {"sustain +50 %, tail", sustain_up, 280, 320, 15, 24.5},
        {"sustain -50 %, tail", sustain_down, 280, 320, -24.5, -15},
        // Time 120 ms: 60 ms after the hit the line is at -30 dB, the input at -6 dB.
        {"time 120 ms, 60 ms on", time120, 55, 65, -28, -20},
        {"time 120 ms, 200 ms on", time120, 190, 210, -90, -60},
        // Decay x2 halves the pace of the body: about +3 dB at 6 dB down.
        {"decay x2, body", decay2, 55, 65, 1.5, 4.5},
        {"sustain +6 dB, deep in the tail", sustain_lift, 280, 320, 5, 7},
    };
    for (const auto& c : cases) {
        const double g = gain_db(c.settings, c.from_ms, c.to_ms);
        EXPECT_GT(g, c.low_db) << c.name;
        EXPECT_LT(g, c.high_db) << c.name;
        EXPECT_EQ(last_hits, 1) << c.name;
    }
}

TEST_F(OneHit, AttackSharpensOrSoftensTheFront) {
    KaltropSettings punch, soft;
    punch.attack = 100;
    soft.attack = -100;
    EXPECT_GT(gain_db(punch, 0, 3), 2);
    EXPECT_LT(gain_db(soft, 0, 3), -2);
    EXPECT_NEAR(gain_db(punch, 100, 400), 0, 0.5);  // once the level falls the punch is gone
}

TEST(KaltropDetector, SkipsQuietAndMaskedHitsAndMergesCloseOnes) {
    const double rate = 48000;
    auto burst = [&](StereoSignal& s, double at_s, double level) {
        uint32_t state = 7;
        const size_t first = static_cast<size_t>(at_s * rate);
        for (size_t i = 0; i < 960 && first + i < s.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            const double x = level * std::exp(-static_cast<double>(i) / 200) *
                             (static_cast<double>(state >> 8) / 8388608.0 - 1.0);
            s.left[first + i] = x;
            s.right[first + i] = x;
        }
    };
    auto hits = [&](std::initializer_list<std::pair<double, double>> bursts) {
        StereoSignal s;
        s.left.assign(static_cast<size_t>(rate * 2), 0.0);
        s.right = s.left;
        for (const auto& b : bursts) burst(s, b.first, b.second);
        KaltropRig rig(rate);
        rig.run(s);
        return rig.program->hit_w;
    };
    EXPECT_EQ(hits({{0.1, 0.5}}), 1);
    EXPECT_EQ(hits({{0.1, 0.0009}}), 0);                // below -60 dB full scale
    EXPECT_EQ(hits({{0.1, 1.0}, {0.6, 0.01}}), 1);     // 40 dB under the running maximum
    EXPECT_EQ(hits({{0.1, 1.0}, {0.6, 0.1}}), 2);      // 20 dB under it is a hit
    EXPECT_EQ(hits({{0.1, 0.1}, {0.1003, 1.0}}), 1);   // too close: one hit
}

TEST(KaltropDetector, HitAndDisplayRingsWrapAround) {
    const double rate = 4000;  // one display block is 4 samples
    StereoSignal s;
    const size_t period = 400;  // a hit every 100 ms
    s.left.assign(period * 81, 0.0);  // 8100 display blocks
    for (size_t h = 0; h < 66; ++h)
        for (size_t i = 0; i < 40; ++i) s.left[h * period + i] = (i % 2 ? -0.8 : 0.8) * std::exp(-0.1 * i);
    s.right = s.left;
    KaltropRig rig(rate);
    rig.run(s);
    Kaltrop_Program& p = *rig.program;
    ASSERT_EQ(p.hit_w, 66);
    const double la = p.la;
    // Hit k starts at k * period; the 65th and 66th overwrite cells 0 and 1.
    EXPECT_EQ(script::cell(p, p.hit_b + 0), std::floor((64 * period + la) / 4));
    EXPECT_EQ(script::cell(p, p.hit_b + 1), std::floor((65 * period + la) / 4));
    EXPECT_EQ(script::cell(p, p.hit_b + 2), std::floor((2 * period + la) / 4));
    EXPECT_EQ(p.bc, 81 * period / 4);
    // Display block 8000 went to ring position 0: the input mid values of
    // its samples, delayed by the look-ahead.
    ASSERT_GT(p.bc, 8000);
    double lo = 1e9, hi = -1e9;
    for (size_t i = 8000 * 4; i < 8001 * 4; ++i) {
        const double mid = ((s.left[i - 8] + offset) + (s.right[i - 8] + offset)) / 2;
        lo = std::min(lo, mid);
        hi = std::max(hi, mid);
    }
    ASSERT_EQ(p.la, 8);
    EXPECT_EQ(script::cell(p, p.wi_mx), hi);
    EXPECT_EQ(script::cell(p, p.wi_mn), lo);
    EXPECT_EQ(script::cell(p, p.wo_mx), hi);  // neutral: output mid equals input mid
}

// Samples that are not audio (NaN, infinities, absurd magnitudes) must
// leave no trace: the state stays finite and, once they have left the
// look-ahead, the output is what it would have been with silence there.
TEST(KaltropRobustness, RecoversFromNonFiniteInput) {
    const double rate = 48000;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double garbage[] = {nan, inf, -inf, 1e300, -1e300, 2e5};
    for (const KaltropSettings& settings : test::shaping_settings()) {
        SCOPED_TRACE(settings.name);
        const StereoSignal clean = drum_loop(rate, 1.25);
        // A 5 ms burst in the silence after the second hit, and one inside the fourth hit.
        StereoSignal dirty = clean;
        const size_t silent = static_cast<size_t>(0.4 * rate), inside = static_cast<size_t>(0.77 * rate);
        for (size_t i = 0; i < 240; ++i) {
            dirty.left[silent + i] = garbage[i % 6];
            dirty.right[silent + i] = i % 12 < 6 ? garbage[(i + 3) % 6] : clean.right[silent + i];
            dirty.left[inside + i] = garbage[(i + 1) % 6];
            dirty.right[inside + i] = garbage[(i + 2) % 6];
        }
        KaltropRig a(rate, settings), b(rate, settings);
        const StereoSignal out_a = a.run(clean, 128);
        const StereoSignal out_b = b.run(dirty, 128);

        size_t not_finite = 0;
        for (size_t i = 0; i < out_b.size(); ++i)
            if (!std::isfinite(out_b.left[i]) || !std::isfinite(out_b.right[i])) ++not_finite;
        EXPECT_EQ(not_finite, 0u);
        int bad_variables = 0;
        b.program->enum_variables(
            [](const char*, double* v, void* bad) {
                if (!std::isfinite(*v)) ++*static_cast<int*>(bad);
                return 0;
            },
            &bad_variables);
        EXPECT_EQ(bad_variables, 0);

        // After the burst in the silence: identical within look-ahead + 1 ms.
        const size_t settled = silent + 240 + 96 + 48;
        size_t differ = 0;
        for (size_t i = settled; i < inside; ++i)
            if (out_a.left[i] != out_b.left[i] || out_a.right[i] != out_b.right[i]) ++differ;
        EXPECT_EQ(differ, 0u);
        // After the burst inside a hit the following hits are seen as before.
        EXPECT_EQ(a.program->hit_w, b.program->hit_w);
        EXPECT_EQ(script::cell(*a.program, a.program->hit_b + 4), script::cell(*b.program, b.program->hit_b + 4));
    }
}

// Loud but finite audio passes unchanged; from 1e5 (+100 dB) on it is not audio.
TEST(KaltropRobustness, TheInputLimitLiesFarAboveAudio) {
    StereoSignal in;
    in.left = {5e4, -9.9e4, 0.5, 1e5, 3.0, 0, 0};
    in.right = {-5e4, 1.0, -1e5, 0.25, -2e5, 0, 0};
    KaltropRig rig(1000);  // a look-ahead of 2 samples
    const StereoSignal out = rig.run(in);
    const double left[] = {0, 0, 5e4, -9.9e4, 0.5 + offset, 0, 3.0};
    const double right[] = {0, 0, -5e4, 1.0, 0, 0.25 + offset, 0};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(out.left[i], left[i]) << i;
        EXPECT_EQ(out.right[i], right[i]) << i;
    }
}

}  // namespace
}  // namespace jsfx
