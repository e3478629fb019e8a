// The bypass line against a model that keeps the whole dry history: while
// the bypass is off the line keeps only what a fade needs, so a fade that
// starts after segments shorter and longer than the delay, and fades that
// reverse, must still read exactly the dry input of `delay` samples before.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vst3/bypass_line.h"

namespace jsfx::vst3 {
namespace {

// The processed signal and the dry one differ at every sample.
double dry_at(size_t t) { return 0.25 + static_cast<double>(t % 1000) * 1e-3; }
double processed_at(size_t t) { return -1.0 - static_cast<double>(t % 77); }

struct Switch {
    size_t at;  // segment index
    bool on;
};

struct LineCase {
    const char* name;
    std::vector<int32_t> segments;  // lengths, used in turn
    double latency;
    std::vector<Switch> switches;
};

template <typename Sample>
void check(const LineCase& c) {
    constexpr double rate = 1000;  // a 10-sample fade
    BypassLine line;
    line.prepare(rate, 64);
    line.reset();
    const double step = 1.0 / 10;
    const auto delay = static_cast<size_t>(std::lround(c.latency));
    double mix = 0;
    size_t t = 0;
    size_t mismatches = 0;
    for (size_t s = 0; s < 200; ++s) {
        for (const Switch& sw : c.switches)
            if (sw.at == s) line.target = sw.on;
        const int32_t n = c.segments[s % c.segments.size()];
        std::vector<Sample> dry_l(n), dry_r(n), out0(n), out1(n);
        for (int32_t j = 0; j < n; ++j) {
            dry_l[j] = static_cast<Sample>(dry_at(t + j));
            dry_r[j] = static_cast<Sample>(-dry_at(t + j));
            out0[j] = out1[j] = static_cast<Sample>(processed_at(t + j));
        }
        line.record(dry_l.data(), dry_r.data(), n, c.latency);
        line.fade(out0.data(), out1.data(), n, c.latency, rate);
        const bool on = line.target;
        for (int32_t j = 0; j < n; ++j, ++t) {
            if (on && mix < 1) mix = std::min(1.0, mix + step);
            if (!on && mix > 0) mix = std::max(0.0, mix - step);
            const double dry = t >= delay ? static_cast<double>(static_cast<Sample>(dry_at(t - delay))) : 0.0;
            const double processed = static_cast<double>(static_cast<Sample>(processed_at(t)));
            const auto expected = static_cast<Sample>(mix >= 1 ? dry : mix > 0 ? mix * dry + (1 - mix) * processed : processed);
            const auto expected_right = static_cast<Sample>(mix >= 1 ? -dry : mix > 0 ? mix * -dry + (1 - mix) * processed : processed);
            if (out0[j] != expected || out1[j] != expected_right) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u) << c.name;
}

const LineCase cases[] = {
    {"segments shorter than the delay", {7, 1, 30}, 96, {{50, true}, {90, false}, {91, true}}},
    {"segments longer than the delay", {500, 97, 300}, 96, {{5, true}, {9, false}, {30, true}, {31, false}}},
    {"segments of the delay's length", {96, 95}, 96, {{11, true}, {40, false}}},
    {"mixed, on from the first segment", {1, 700, 3, 96, 250}, 96, {{0, true}, {60, false}, {120, true}}},
    {"no latency", {64, 5}, 0, {{10, true}, {20, false}}},
    {"a latency that is not a whole number", {40, 333}, 7.6, {{10, true}, {12, false}, {13, true}}},
};

TEST(BypassLine, FadesReadTheDelayedDryInputAfterIdleSegments) {
    for (const LineCase& c : cases) {
        check<float>(c);
        check<double>(c);
    }
}

}  // namespace
}  // namespace jsfx::vst3
