#pragma once
// A decoded audio file, and the limits every decoder keeps to.
#include <cstdint>
#include <vector>

namespace jsfx {

// At most this many samples (all channels together) per decoded file.
inline constexpr int64_t max_audio_samples = 100000000;
inline constexpr int32_t max_audio_channels = 64;

class AudioFile {
public:
    int32_t channels = 0;     // 1..64
    int32_t sample_rate = 0;  // Hz
    std::vector<double> samples;  // interleaved, each of 32-bit float precision
    uint64_t position = 0;        // next value to read in `samples`
};

}  // namespace jsfx
