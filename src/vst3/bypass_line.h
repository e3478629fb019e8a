#pragma once
// The soft bypass: a 10 ms linear crossfade from the program's output to the
// dry input delayed by the reported latency, so bypassing neither clicks nor
// shifts the audio in time. All arithmetic is double, also for 32-bit hosts.
#include <atomic>
#include <cstdint>
#include <vector>

namespace jsfx::vst3 {

class BypassLine {
public:
    // Sizes both rings to the smallest power of two not below
    // (int)(2 x rate) + block samples, zeroed, and rewinds the write
    // position. Throws std::bad_alloc and then leaves everything as it was.
    void prepare(double sample_rate, int32_t block);
    // On activation: silent rings and no fade (the mix snaps to the target).
    void reset();

    bool prepared() const { return !rings_[0].empty(); }
    size_t ring_length() const { return rings_[0].size(); }

    // One segment of n samples in two steps, because a host may pass the
    // same buffers for input and output. First, before anything is written
    // to the outputs, the dry input enters the rings; `dry_left`/`dry_right`
    // may be null (no dry source: the rings get zeros). While the bypass is
    // off and no fade is under way, only what a fade starting later reads
    // enters them: the segment's last samples, as many as the delay that
    // `latency` gives (see fade()).
    template <typename Sample>
    void record(const Sample* dry_left, const Sample* dry_right, int32_t n, double latency);
    // Between the two steps: the n samples just recorded into ring 0 or 1,
    // or null when they wrap around the ring's end or were not all recorded.
    const double* recorded(int channel, int32_t n) const {
        if (!recorded_all_ || static_cast<size_t>(write_) + static_cast<size_t>(n) > rings_[0].size()) return nullptr;
        return rings_[channel].data() + write_;
    }
    // Then the outputs, holding the program's result, fade toward the dry
    // signal delayed by `latency`; `out0`/`out1` may be null (no such output
    // channel). This step moves the write position past the segment. The
    // bypass switch is the one record() saw.
    template <typename Sample>
    void fade(Sample* out0, Sample* out1, int32_t n, double latency, double sample_rate);

    std::atomic<bool> target{false};  // Bypass parameter at or above 0.5; also set by setState
    double mix = 0;       // 0: program output, 1: delayed dry input

private:
    std::vector<double> rings_[2];
    int32_t write_ = 0;
    bool goal_ = false;          // the switch as record() saw it
    bool recorded_all_ = false;  // record() wrote the whole segment
};

// The delay in samples for a latency: the nearest integer, at most `limit`;
// NaN and values below 0 give 0, infinity gives `limit`.
int32_t bypass_delay(double latency, int32_t limit);

}  // namespace jsfx::vst3
