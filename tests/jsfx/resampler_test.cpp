/*
 * Tests cover resample, which converts an AudioFile's interleaved float samples to a new rate in
 * place. make_file builds a file from a function of time and channel. A parameterised test checks
 * frame count, DC level, sine loudness and position reset across four rate pairs. Other tests
 * check that the frame count rounds up, that content above the new Nyquist frequency is removed,
 * and that refused calls leave the file unchanged.
 */
#include "jsfx/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace jsfx {
namespace {

AudioFile make_file(int rate, int channels, int64_t frames, double (*signal)(double seconds, int channel)) {
    AudioFile f;
    f.channels = channels;
    f.sample_rate = rate;
    // Samples are interleaved frame by frame, so frame i of channel c sits at index i * channels +
    // c.
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            f.samples.push_back(static_cast<float>(signal(static_cast<double>(i) / rate, c)));
    return f;
}

double sine_1k(double t, int channel) { return (channel ? 0.25 : 0.8) * std::sin(2 * std::numbers::pi * 1000.0 * t); }

struct RateCase {
    int from, to;
};

class ResamplerRates : public testing::TestWithParam<RateCase> {};

TEST_P(ResamplerRates, OneSecondKeepsItsLengthDcAndSineAmplitude) {
    const RateCase r = GetParam();
    // One second of a constant per channel. The nonzero position checks that resampling resets it
    // to 0.
    AudioFile dc = make_file(r.from, 2, r.from, [](double, int c) { return c ? -0.3 : 0.7; });
    dc.position = 17;
    ASSERT_TRUE(resample(dc, r.to));
    EXPECT_EQ(dc.sample_rate, r.to);
    EXPECT_EQ(dc.position, 0u);
    ASSERT_EQ(dc.samples.size(), 2u * r.to) << "one second gives exactly `to` frames";
    // DC survives exactly, edges included, since the weights are normalised.
    for (size_t i = 0; i < dc.samples.size(); ++i)
        ASSERT_EQ(dc.samples[i], static_cast<double>(static_cast<float>(i % 2 ? -0.3 : 0.7))) << "value " << i;

    AudioFile sine = make_file(r.from, 2, r.from, sine_1k);
    ASSERT_TRUE(resample(sine, r.to));
    // RMS over whole periods away from the edges, compared with the ideal sine.
    const int period = r.to / 1000, first = 20 * period, last = r.to - 20 * period;
    for (int c = 0; c < 2; ++c) {
        double sum = 0, ideal = 0;
        for (int i = first; i < last; ++i) {
            const double v = sine.samples[2 * i + c], w = sine_1k(static_cast<double>(i) / r.to, c);
            sum += v * v, ideal += w * w;
        }
        // The power ratio in decibels must stay within 0.1 dB of the ideal sine.
        const double db = 10 * std::log10(sum / ideal);
        EXPECT_LT(std::fabs(db), 0.1) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerRates,
                         testing::Values(RateCase{44100, 48000}, RateCase{48000, 44100}, RateCase{22050, 48000},
                                         RateCase{96000, 44100}));

TEST(Resampler, FrameCountRoundsUp) {
    AudioFile f = make_file(3, 1, 10, [](double, int) { return 0.5; });
    ASSERT_TRUE(resample(f, 7));
    EXPECT_EQ(f.samples.size(), 24u);  // ceil(10 * 7 / 3)
}

TEST(Resampler, RemovesWhatTheNewRateCannotCarry) {
    // 20 kHz at 96 kHz, taken down to 22.05 kHz: far above the new Nyquist frequency.
    AudioFile f = make_file(96000, 1, 96000, [](double t, int) { return std::sin(2 * std::numbers::pi * 20000.0 * t); });
    ASSERT_TRUE(resample(f, 22050));
    double peak = 0;
    for (size_t i = 1000; i + 1000 < f.samples.size(); ++i) peak = std::max(peak, std::fabs(f.samples[i]));
    EXPECT_LT(peak, 0.05);
}

TEST(Resampler, LeavesTheFileAloneWhenItRefuses) {
    AudioFile same = make_file(44100, 1, 100, sine_1k);
    same.position = 5;
    const AudioFile before = same;
    // An unchanged rate, a zero rate and a negative rate are each refused with false.
    EXPECT_FALSE(resample(same, 44100));
    EXPECT_FALSE(resample(same, 0));
    EXPECT_FALSE(resample(same, -48000));
    // 100 frames at 1 Hz taken to 2^31 - 1 Hz would exceed the sample cap.
    same.sample_rate = 1;
    EXPECT_FALSE(resample(same, INT32_MAX));
    EXPECT_EQ(same.samples, before.samples);
    EXPECT_EQ(same.position, 5u);

    // A file with no samples is refused and keeps its rate.
    AudioFile empty;
    empty.channels = 1;
    empty.sample_rate = 44100;
    EXPECT_FALSE(resample(empty, 48000));
    EXPECT_EQ(empty.sample_rate, 44100);
}

}  // namespace
}  // namespace jsfx
