/*
 * Resamples an interleaved file in one pass. Each output frame maps to the source position w = i ×
 * source/target, sums up to 32 neighbouring source frames weighted by tap_weight, divides by the
 * weight sum and rounds to float precision. The samples and rate are then replaced together.
 */
#include "jsfx/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace jsfx {

namespace {

constexpr int64_t taps_before = 15;  // source frames a - 15 .. a + 16 around position a
constexpr int64_t taps_after = 16;
constexpr double window_half_width = 16.0;

// A Hann-windowed sinc scaled by cutoff; the window reaches zero at distance 16, the farthest a
// tap can lie from w, and the near-zero guard uses the sinc's limit of 1.
double tap_weight(double distance, double cutoff) {
    const double arg = std::numbers::pi * cutoff * distance;
    const double sinc = std::fabs(arg) < 1e-12 ? 1.0 : std::sin(arg) / arg;
    const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * distance / window_half_width);
    return sinc * cutoff * window;
}

}  // namespace

bool resample(AudioFile& file, int32_t target_rate) {
    if (target_rate < 1 || file.sample_rate < 1 || target_rate == file.sample_rate || file.channels < 1 ||
        file.samples.empty())
        return false;
    const size_t channels = static_cast<size_t>(file.channels);
    const int64_t source_frames = static_cast<int64_t>(file.samples.size() / channels);
    // Rounded up, e.g. 100 frames from 44100 to 48000 Hz give ceil(108.84) = 109.
    const double frames = std::ceil(static_cast<double>(source_frames) * target_rate / file.sample_rate);
    if (frames > static_cast<double>(max_audio_samples / file.channels)) return false;

    const int64_t new_frames = static_cast<int64_t>(frames);
    const double ratio = static_cast<double>(file.sample_rate) / target_rate;
    // Downsampling lowers the cutoff to the target's Nyquist frequency; upsampling keeps the full
    // band.
    const double cutoff = std::min(static_cast<double>(target_rate) / file.sample_rate, 1.0);
    std::vector<double> out(static_cast<size_t>(new_frames) * channels, 0.0);
    const double* in = file.samples.data();

    for (int64_t i = 0; i < new_frames; ++i) {
        // E.g. 44100 to 48000 Hz, frame 10: w = 9.1875, a = 9, and the taps run from 0 (clamped
        // from -6) to 25.
        const double w = ratio * static_cast<double>(i);
        const int64_t a = static_cast<int64_t>(std::floor(w));
        const int64_t first = std::max<int64_t>(a - taps_before, 0);
        const int64_t last = std::min<int64_t>(a + taps_after, source_frames - 1);
        double* frame = out.data() + static_cast<size_t>(i) * channels;
        double sum = 0.0;
        // Near the ends of the file the taps are cut off; dividing by their sum below restores
        // unity gain.
        for (int64_t b = first; b <= last; ++b) {
            const double weight = tap_weight(w - static_cast<double>(b), cutoff);
            const double* source = in + static_cast<size_t>(b) * channels;
            for (size_t c = 0; c < channels; ++c) frame[c] += source[c] * weight;
            sum += weight;
        }
        // Normalising by the weights keeps DC; taking the result back to float
        // precision keeps every sample of the file at the precision it was decoded at.
        for (size_t c = 0; c < channels; ++c)
            frame[c] = static_cast<float>(sum != 0.0 ? frame[c] / sum : frame[c]);
    }
    file.samples = std::move(out);
    file.sample_rate = target_rate;
    file.position = 0;
    return true;
}

}  // namespace jsfx
