#include "vst3/bypass_line.h"

#include <algorithm>
#include <cmath>

#include "vst3/rounding.h"

namespace jsfx::vst3 {

void BypassLine::prepare(double sample_rate, int32_t block) {
    const double wanted = std::floor(2 * sample_rate) + std::max(block, 1);
    size_t length = 1;
    while (static_cast<double>(length) < wanted) length <<= 1;
    std::vector<double> left(length, 0.0);
    std::vector<double> right(length, 0.0);
    rings_[0].swap(left);
    rings_[1].swap(right);
    write_ = 0;
}

void BypassLine::reset() {
    for (auto& ring : rings_) std::fill(ring.begin(), ring.end(), 0.0);
    mix = target.load() ? 1.0 : 0.0;
}

int32_t bypass_delay(double latency, int32_t limit) {
    if (!(latency > 0)) return 0;
    const double d = nearest(latency);
    return d >= limit ? limit : static_cast<int32_t>(d);
}

namespace {

// Fully bypassed output is the dry signal alone, even when the program's
// output is not finite (0 x NaN would still be NaN).
template <typename Sample>
Sample crossfade(double mix, double dry, Sample processed) {
    if (mix >= 1) return static_cast<Sample>(dry);
    return static_cast<Sample>(mix * dry + (1 - mix) * static_cast<double>(processed));
}

// Writes n dry samples (zeros without a source) into the ring from position `at`.
template <typename Sample>
void write_ring(double* ring, uint32_t mask, uint32_t at, const Sample* dry, int32_t n) {
    for (int32_t done = 0; done < n;) {
        const uint32_t start = (at + static_cast<uint32_t>(done)) & mask;
        const int32_t run = static_cast<int32_t>(std::min<uint32_t>(mask + 1 - start, static_cast<uint32_t>(n - done)));
        double* to = ring + start;
        if (dry)
            for (int32_t j = 0; j < run; ++j) to[j] = static_cast<double>(dry[done + j]);
        else
            std::fill(to, to + run, 0.0);
        done += run;
    }
}

// Reads n samples from the ring from position `from` into the output.
template <typename Sample>
void read_ring(const double* ring, uint32_t mask, uint32_t from, Sample* out, int32_t n) {
    for (int32_t done = 0; done < n;) {
        const uint32_t start = (from + static_cast<uint32_t>(done)) & mask;
        const int32_t run = static_cast<int32_t>(std::min<uint32_t>(mask + 1 - start, static_cast<uint32_t>(n - done)));
        const double* source = ring + start;
        for (int32_t j = 0; j < run; ++j) out[done + j] = static_cast<Sample>(source[j]);
        done += run;
    }
}

}  // namespace

template <typename Sample>
void BypassLine::record(const Sample* dry_left, const Sample* dry_right, int32_t n, double latency) {
    recorded_all_ = false;
    if (n < 1 || !prepared()) return;
    goal_ = target.load(std::memory_order_relaxed);
    const uint32_t mask = static_cast<uint32_t>(rings_[0].size() - 1);
    // Off and settled, the fade reads nothing of this segment. A fade that
    // starts later reads back from its start at most the delay the latency
    // gives, and every segment before it has left at least that many of its
    // last samples (or all of them) in the rings.
    int32_t skip = 0;
    if (!goal_ && mix == 0) skip = std::max(0, n - bypass_delay(latency, static_cast<int32_t>(mask)));
    recorded_all_ = skip == 0;
    const uint32_t w = static_cast<uint32_t>(write_) + static_cast<uint32_t>(skip);
    const int32_t count = n - skip;
    write_ring(rings_[0].data(), mask, w, dry_left ? dry_left + skip : nullptr, count);
    write_ring(rings_[1].data(), mask, w, dry_right ? dry_right + skip : nullptr, count);
}

template <typename Sample>
void BypassLine::fade(Sample* out0, Sample* out1, int32_t n, double latency, double sample_rate) {
    if (n < 1 || !prepared()) return;
    const uint32_t mask = static_cast<uint32_t>(rings_[0].size() - 1);
    const int32_t delay = bypass_delay(latency, static_cast<int32_t>(mask) - n);
    const double goal = target.load(std::memory_order_relaxed) ? 1.0 : 0.0;
    const uint32_t w = static_cast<uint32_t>(write_);
    write_ = static_cast<int32_t>((w + static_cast<uint32_t>(n)) & mask);
    // The delay never exceeds the ring less the segment, so every sample read
    // below was recorded before this segment or by record() for it.
    if (mix == goal) {
        // Steady state (the usual case): plain copies the compiler can vectorise.
        if (mix == 1 && out0) {
            const uint32_t from = w - static_cast<uint32_t>(delay);
            read_ring(rings_[0].data(), mask, from, out0, n);
            if (out1) read_ring(rings_[1].data(), mask, from, out1, n);
        }
        return;
    }

    const double step = 1.0 / std::max(sample_rate * 0.01, 1.0);
    const double* ring0 = rings_[0].data();
    const double* ring1 = rings_[1].data();
    for (int32_t j = 0; j < n; ++j) {
        if (mix < goal) {
            mix += step;
            if (mix >= 1) mix = 1;
        } else if (mix > goal) {
            mix -= step;
            if (mix <= 0) mix = 0;
        }
        if (mix > 0 && out0) {
            const uint32_t from = (w + static_cast<uint32_t>(j) - static_cast<uint32_t>(delay)) & mask;
            out0[j] = crossfade(mix, ring0[from], out0[j]);
            if (out1) out1[j] = crossfade(mix, ring1[from], out1[j]);
        }
    }
}

template void BypassLine::record<float>(const float*, const float*, int32_t, double);
template void BypassLine::record<double>(const double*, const double*, int32_t, double);
template void BypassLine::fade<float>(float*, float*, int32_t, double, double);
template void BypassLine::fade<double>(double*, double*, int32_t, double, double);

}  // namespace jsfx::vst3
