// What the envelope shaper does to whole signals, measured on the output of
// the program host: the neutral setting is a pure delay at any block size,
// the theme never touches the audio, Release Time pulls a steady tone down
// on schedule, and Attack punches the front of a hit and lets go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/kaltrop_signals.h"

namespace jsfx {
namespace {

using test::drum_loop;
using test::KaltropRig;
using test::KaltropSettings;
using test::StereoSignal;

constexpr double offset = 1e-16;  // the host's denormal offset

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Runs `in` through the rig in blocks of the sizes `next_size` hands out.
template <class NextSize>
StereoSignal run_in_blocks(KaltropRig& rig, const StereoSignal& in, NextSize next_size) {
    StereoSignal out;
    out.left.assign(in.size(), 0.0);
    out.right.assign(in.size(), 0.0);
    for (size_t pos = 0; pos < in.size();) {
        const size_t length = std::min<size_t>(next_size(), in.size() - pos);
        const double* inputs[2] = {in.left.data() + pos, in.right.data() + pos};
        double* outputs[2] = {out.left.data() + pos, out.right.data() + pos};
        rig.host->run_block(inputs, 2, outputs, 2, static_cast<int32_t>(length), nullptr, nullptr);
        pos += length;
    }
    return out;
}

// Block sizes from 1 to 5000, the same sequence on every run.
struct RandomSizes {
    uint32_t state = 2718;
    size_t operator()() {
        state = state * 1664525u + 1013904223u;
        return 1 + (state >> 8) % 5000;
    }
};

// A 1 kHz square wave of `amplitude` on both channels from frame `start` to
// frame `end`, silence elsewhere.
StereoSignal square(double rate, double seconds, double amplitude, size_t start, size_t end) {
    StereoSignal s;
    const size_t n = static_cast<size_t>(rate * seconds);
    s.left.assign(n, 0.0);
    for (size_t i = start; i < std::min(n, end); ++i) {
        const double phase = std::fmod(static_cast<double>(i - start) * 1000 / rate, 1.0);
        s.left[i] = phase < 0.5 ? amplitude : -amplitude;
    }
    s.right = s.left;
    return s;
}

// The gain in dB that frame i of the output carries: output against the
// input it delays.
double gain_db(const StereoSignal& in, const StereoSignal& out, size_t i, size_t delay) {
    return 20 * std::log10(std::fabs(out.left[i]) / std::fabs(in.left[i - delay] + offset));
}

TEST(KaltropNeutral, OutputIsTheDelayedInputAtAnyBlockSize) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        const StereoSignal in = drum_loop(rate, 1.3);
        constexpr int32_t random_blocks = 0;
        for (int32_t block : {1, 32, 480, 4096, random_blocks}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, block " << block);
            KaltropRig rig(rate, {}, block == random_blocks ? 5000 : block);
            RandomSizes random;
            const StereoSignal out = run_in_blocks(
                rig, in, [&] { return block == random_blocks ? random() : static_cast<size_t>(block); });
            const size_t la = static_cast<size_t>(rig.program->la);
            size_t differ = 0;
            for (size_t i = 0; i < in.size(); ++i) {
                const double l = i < la ? 0.0 : in.left[i - la] + offset;
                const double r = i < la ? 0.0 : in.right[i - la] + offset;
                if (!same_bits(out.left[i], l) || !same_bits(out.right[i], r)) ++differ;
            }
            EXPECT_EQ(differ, 0u);
            EXPECT_EQ(rig.program->hit_w, 5);  // every hit but the one 40 dB down was seen; still nothing changed
        }
    }
}

// The theme is the editor's business: neither a fixed theme nor one that
// changes between blocks (each change runs @slider) touches a single bit.
TEST(KaltropNeutral, ThemeNeverChangesTheAudio) {
    const StereoSignal in = drum_loop(48000, 1.0);
    for (const KaltropSettings& settings : test::shaping_settings()) {
        SCOPED_TRACE(settings.name);
        KaltropRig reference_rig(48000, settings);
        const StereoSignal reference = run_in_blocks(reference_rig, in, RandomSizes{});
        for (double theme : {1.0, 2.0, -1.0}) {
            SCOPED_TRACE(theme < 0 ? "theme changing every block" : theme == 1 ? "Console" : "Instrument");
            KaltropSettings themed = settings;
            themed.theme = theme < 0 ? 0 : theme;
            KaltropRig rig(48000, themed);
            RandomSizes random;
            int blocks = 0;
            const StereoSignal out = run_in_blocks(rig, in, [&] {
                if (theme < 0) rig.host->set_slider(9, true, ++blocks % 3);
                return random();
            });
            size_t differ = 0;
            for (size_t i = 0; i < in.size(); ++i)
                if (!same_bits(out.left[i], reference.left[i]) || !same_bits(out.right[i], reference.right[i]))
                    ++differ;
            EXPECT_EQ(differ, 0u);
        }
    }
}

// A steady 1 kHz square at 0.5 is one hit that never decays: Release Time
// pulls it down along its straight line, -60 dB after the set time, and the
// cut stops at -90 dB. The level is the output's peak per period against
// the input's, from the moment the square reaches the output. The gain
// follows the line 4 ms late (its smoothing); counted from the square's
// arrival, 2 ms after it entered, that is the set time + 2 ms.
TEST(KaltropReleaseTime, SteadyToneReachesMinus60AtTheSetTimeAndFloorsAtMinus90) {
    const struct {
        double rate, release_ms, expected_ms;
    } cases[] = {
        {48000, 120, 122}, {48000, 300, 302}, {48000, 1000, 1002}, {44100, 300, 302}, {96000, 300, 302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.release_ms << " ms at " << c.rate << " Hz");
        KaltropSettings settings;
        settings.mode = 2;
        settings.release_time = c.release_ms;
        KaltropRig rig(c.rate, settings);
        const double seconds = 1.5 * c.release_ms / 1000 + 0.2;
        const StereoSignal in = square(c.rate, seconds, 0.5, 0, static_cast<size_t>(c.rate * seconds));
        const StereoSignal out = rig.run(in, 480);
        ASSERT_EQ(rig.program->hit_w, 1);

        const size_t arrival = static_cast<size_t>(rig.program->la);
        const size_t period = static_cast<size_t>(std::lround(c.rate / 1000));
        double first_ms = -1, lowest_db = 0;
        for (size_t start = arrival; start + period <= out.size(); start += period) {
            double peak = 0;
            for (size_t i = start; i < start + period; ++i) peak = std::max(peak, std::fabs(out.left[i]));
            const double level_db = 20 * std::log10(peak / 0.5);
            if (first_ms < 0 && level_db <= -60) first_ms = static_cast<double>(start - arrival) * 1000 / c.rate;
            lowest_db = std::min(lowest_db, level_db);
            const double since_entry_ms = static_cast<double>(start) * 1000 / c.rate;
            if (since_entry_ms > 1.5 * c.release_ms + 40) {
                EXPECT_NEAR(level_db, -90, 0.01) << since_entry_ms;
            }
        }
        EXPECT_NEAR(first_ms, c.expected_ms, 3);
        EXPECT_GE(lowest_db, -90 - 1e-9);
    }
}

// Attack +100 % on a square burst: the front gets nearly the full 12 dB by
// the time it reaches the output, never more, and the punch has gone once
// the 8 ms attack envelope has caught up with the level.
TEST(KaltropAttack, FullAttackPunchesTheFrontBy12dBAtMost) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        KaltropSettings settings;
        settings.attack = 100;
        KaltropRig rig(rate, settings);
        const size_t start = static_cast<size_t>(rate * 0.1);
        const size_t end = start + static_cast<size_t>(rate * 0.2);
        const StereoSignal in = square(rate, 0.4, 0.25, start, end);
        const StereoSignal out = rig.run(in, 480);
        EXPECT_EQ(rig.program->hit_w, 1);

        const size_t la = static_cast<size_t>(rig.program->la);
        const size_t arrival = start + la;
        EXPECT_NEAR(gain_db(in, out, arrival, la), 11.8, 0.05);
        const size_t settled = arrival + static_cast<size_t>(rate * 0.05);
        double highest = -100, settled_most = 0;
        for (size_t i = arrival; i < end + la; ++i) {
            const double g = gain_db(in, out, i, la);
            highest = std::max(highest, g);
            if (i >= settled) settled_most = std::max(settled_most, std::fabs(g));
        }
        EXPECT_LE(highest, 12);
        EXPECT_LT(settled_most, 0.05);
    }
}

}  // namespace
}  // namespace jsfx
