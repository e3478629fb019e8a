// The program's optimised @sample against the plain step-by-step one: same
// output bits, same variable bits, same memory, over settings, release modes,
// sample rates, block sizes and setting changes mid-stream.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effect/kaltrop_reference.h"
#include "effect/kaltrop_signals.h"
#include "effect/kaltrop_tables.h"

namespace jsfx {
namespace {

using test::KaltropSettings;
using test::StereoSignal;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Two programs side by side, driven the way the program host drives one:
// the optimised one frame by frame or through its block loop, which runs
// its fast forms over many frames at once.
class Pair {
public:
    Pair(double rate, double denormal_offset, bool block_loop = false)
        : offset_(denormal_offset), block_loop_(block_loop) {
        for (Kaltrop_Program* p : {&fast_, &plain_}) {
            p->srate = rate;
            p->samplesblock = 512;
            p->on_init();
        }
    }

    void apply(const KaltropSettings& s) {
        for (Kaltrop_Program* p : {&fast_, &plain_}) {
            for (int n = 1; n <= 10; ++n) p->slider_var(n) = s.slider(n);
            p->on_slider();
        }
    }

    void reinit() {
        fast_.on_init();
        plain_.on_init();
    }

    // Runs one block; returns an empty text, or where the two first differ.
    std::string block(const StereoSignal& in, size_t pos, size_t length) {
        fast_.on_block();
        plain_.on_block();
        if (block_loop_) return block_loop(in, pos, length);
        for (size_t i = pos; i < pos + length; ++i) {
            // Without the offset the samples go in as they are (-0 included).
            fast_.spl[0] = plain_.spl[0] = offset_ == 0 ? in.left[i] : in.left[i] + offset_;
            fast_.spl[1] = plain_.spl[1] = offset_ == 0 ? in.right[i] : in.right[i] + offset_;
            fast_.on_sample();
            test::reference_sample(plain_);
            if (!same_bits(fast_.spl[0], plain_.spl[0]) || !same_bits(fast_.spl[1], plain_.spl[1]))
                return "output of frame " + std::to_string(i);
        }
        return compare_state(pos + length);
    }

private:
    std::string block_loop(const StereoSignal& in, size_t pos, size_t length) {
        out_left_.assign(length, 0.0);
        out_right_.assign(length, 0.0);
        // The block loop adds the offset itself; -0 leaves every sample as it is.
        fast_.run_frames({in.left.data() + pos, in.right.data() + pos, out_left_.data(), out_right_.data(),
                          static_cast<int32_t>(length), offset_ == 0 ? -0.0 : offset_});
        for (size_t i = 0; i < length; ++i) {
            plain_.spl[0] = offset_ == 0 ? in.left[pos + i] : in.left[pos + i] + offset_;
            plain_.spl[1] = offset_ == 0 ? in.right[pos + i] : in.right[pos + i] + offset_;
            test::reference_sample(plain_);
            if (!same_bits(out_left_[i], plain_.spl[0]) || !same_bits(out_right_[i], plain_.spl[1]))
                return "output of frame " + std::to_string(pos + i);
        }
        return compare_state(pos + length);
    }

    std::string compare_state(size_t at) {
        for (const kaltrop::VariableRow& row : kaltrop::variable_table)
            if (!same_bits(fast_.*row.member, plain_.*row.member))
                return std::string("variable ") + row.name + " after frame " + std::to_string(at);
        const double areas[][2] = {{0, 2048}, {4096, 32768}, {36864, 64}};
        for (const auto& area : areas)
            if (std::memcmp(fast_.memory + static_cast<size_t>(area[0]), plain_.memory + static_cast<size_t>(area[0]),
                            static_cast<size_t>(area[1]) * sizeof(double)) != 0)
                return "memory from " + std::to_string(area[0]) + " after frame " + std::to_string(at);
        return {};
    }

    Kaltrop_Program fast_, plain_;
    double offset_;
    bool block_loop_;
    std::vector<double> out_left_, out_right_;
};

std::vector<KaltropSettings> all_settings() {
    std::vector<KaltropSettings> s = test::shaping_settings();
    // name, mode, attack, decay, sustain, release sustain, release scale, release time, out, theme, in
    const KaltropSettings more[] = {
        {"Scale0.5Decay0.5SustainMinus6", 1, 0, 0.5, -6, 0, 0.5, 300, 0, 0, 0},
        {"SustainMinus80AttackMinus40Gains", 0, -40, 1, 0, -80, 1, 300, -4.5, 0, 9},
        {"Time3000Decay3Attack100", 2, 100, 3, 0, 0, 1, 3000, 0, 0, 0},
        {"Time15Sustain12InputMinus24", 2, 0, 1, 12, 0, 1, 15, 0, 0, -24},
        {"Sustain0Decay0.5", 0, 0, 0.5, 0, 0, 1, 300, 0, 0, 0},
        // Scale mode's tail gain reaches its constant at a depth below the
        // peak that the slope and the body's terms set: the boost or the cut
        // at its limit, with or without the body's lift, or no slope at all;
        // boosts fade out at low levels.
        {"Scale2Attack50", 1, 50, 1, 0, 0, 2, 300, 0, 0, 0},
        {"Scale1.25Decay2", 1, 0, 2, 0, 0, 1.25, 300, 0, 0, 0},
        {"Scale3SustainMinus12", 1, 0, 1, -12, 0, 3, 300, 0, 0, 0},
        {"Scale0.7Sustain9", 1, 0, 1, 9, 0, 0.7, 300, 0, 0, 0},
        {"Scale1Sustain6Attack30", 1, 30, 1, 6, 0, 1, 300, 0, 0, 0},
        // The gain curve's per-block switches in the combinations the
        // settings above leave out: a cut with the body neutral, and
        // Release Scale x1 with the body neutral but an attack punch.
        {"Scale0.5", 1, 0, 1, 0, 0, 0.5, 300, 0, 0, 0},
        {"Scale1Attack40", 1, 40, 1, 0, 0, 1, 300, 0, 0, 0},
    };
    s.insert(s.end(), std::begin(more), std::end(more));
    return s;
}

struct EquivalenceCase {
    double rate;
    double offset;
    bool block_loop = false;
};

class KaltropEquivalence : public ::testing::TestWithParam<EquivalenceCase> {};

TEST_P(KaltropEquivalence, FastSampleSectionEqualsThePlainOne) {
    const EquivalenceCase c = GetParam();
    const std::vector<KaltropSettings> settings = all_settings();
    const StereoSignal in = test::drum_loop(c.rate, 1.1, 2024);
    uint32_t state = 1;
    auto next_block = [&state] {
        state = state * 1103515245u + 12345u;
        return 1 + static_cast<size_t>((state >> 16) % 700);
    };
    for (size_t k = 0; k < settings.size(); ++k) {
        SCOPED_TRACE(settings[k].name);
        Pair pair(c.rate, c.offset, c.block_loop);
        pair.apply(settings[k]);
        std::string difference;
        size_t pos = 0;
        bool switched = false;
        while (pos < in.size() && difference.empty()) {
            if (!switched && pos > in.size() * 2 / 3) {
                // Mid-stream: the next setting, then a fresh @init as after a transport start.
                pair.apply(settings[(k + 1) % settings.size()]);
                if (k % 2) pair.reinit();
                switched = true;
            }
            const size_t length = std::min(next_block(), in.size() - pos);
            difference = pair.block(in, pos, length);
            pos += length;
        }
        EXPECT_EQ(difference, "");
    }
}

// Before any hit, a burst too quiet for an onset fading into silence; then
// a full-scale hit and bursts 70 and 80 dB below it, too quiet for an onset
// too: their rises come far below the hit's peak, where Scale mode's tail
// gain no longer depends on the level, and the attack envelope still climbs
// after the last of them.
TEST(KaltropEquivalenceQuiet, BurstsFarBelowTheHitsPeakAgree) {
    StereoSignal in = test::drum_loop(48000, 0.25, 5);
    for (size_t i = 0; i < in.size(); ++i) {
        in.left[i] *= 1e-5;
        in.right[i] *= 1e-5;
    }
    const StereoSignal hits = test::drum_loop(48000, 0.75, 99);
    for (size_t i = 0; i < hits.size(); ++i) {
        const double scale = i < 12000 ? 1 : 1e-3;
        in.left.push_back(hits.left[i] * scale);
        in.right.push_back(hits.right[i] * scale);
    }
    for (const KaltropSettings& settings : all_settings()) {
        for (size_t block : {64, 256, 700}) {
            SCOPED_TRACE(testing::Message() << settings.name << ", blocks of " << block);
            Pair pair(48000, 1e-16, true);
            pair.apply(settings);
            std::string difference;
            for (size_t pos = 0; pos < in.size() && difference.empty(); pos += block)
                difference = pair.block(in, pos, std::min(block, in.size() - pos));
            EXPECT_EQ(difference, "");
        }
    }
}

// Input a fast form must hand to the exact one (zeros of both signs, tiny,
// huge and non-finite samples) and settings outside the fast forms' ranges,
// mixed into the drum loop.
TEST(KaltropEquivalenceUnusual, FramesAndBlocksOutsideTheFastFormsAgree) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double odd[] = {0.0, -0.0, 1e-300, -1e-310, 1e-250, 9.99e4, -1e5, 2e5, nan, inf, -inf, 1e-200, 5e-324};
    std::vector<KaltropSettings> settings = all_settings();
    const KaltropSettings outside[] = {
        {"HugeInputGain", 1, 0, 1, 0, 0, 1, 300, 0, 0, 700},
        {"TinySustainAndScale", 1, 0, 1, 1e-35, 0, 1e300, 300, 0, 0, 0},
        {"EndlessTime", 2, 0, 1, 0, 0, 1, 1e308, 0, 0, 0},
    };
    settings.insert(settings.end(), std::begin(outside), std::end(outside));

    for (double offset : {0.0, 1e-16}) {
        StereoSignal in = test::drum_loop(48000, 0.8, 77);
        uint32_t state = 5;
        for (size_t i = 0; i < in.size(); i += 1 + (state >> 20) % 3000) {
            state = state * 1664525u + 1013904223u;
            const size_t run = 1 + (state >> 8) % 200;
            for (size_t j = i; j < std::min(in.size(), i + run); ++j) {
                in.left[j] = odd[(j + state) % 13];
                if (state & 1) in.right[j] = odd[(j * 7 + state) % 13];
            }
        }
        for (size_t k = 0; k < settings.size(); ++k) {
            for (bool block_loop : {false, true}) {
                SCOPED_TRACE(testing::Message() << settings[k].name << ", offset " << offset
                                                << (block_loop ? ", block loop" : ""));
                Pair pair(48000, offset, block_loop);
                pair.apply(settings[k]);
                std::string difference;
                for (size_t pos = 0; pos < in.size() && difference.empty(); pos += 300) {
                    if (pos == 300 * 80) pair.apply(settings[(k + 1) % settings.size()]);
                    difference = pair.block(in, pos, std::min<size_t>(300, in.size() - pos));
                }
                EXPECT_EQ(difference, "");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, KaltropEquivalence,
                         ::testing::Values(EquivalenceCase{44100, 1e-16}, EquivalenceCase{48000, 1e-16},
                                           EquivalenceCase{96000, 1e-16}, EquivalenceCase{192000, 1e-16},
                                           EquivalenceCase{768000, 1e-16}, EquivalenceCase{48000, 0},
                                           EquivalenceCase{44100, 1e-16, true}, EquivalenceCase{48000, 1e-16, true},
                                           EquivalenceCase{192000, 1e-16, true}, EquivalenceCase{48000, 0, true}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.rate)) +
                                    (info.param.offset == 0 ? "NoOffset" : "") +
                                    (info.param.block_loop ? "BlockLoop" : "");
                         });

}  // namespace
}  // namespace jsfx
