// libFuzzer target for the in-memory WAVE parser, and the resampler on what it decodes.
#include <cstdint>
#include <cstdlib>

#include "jsfx/resampler.h"
#include "jsfx/wave_reader.h"

namespace {

// Aborting turns any failed property into a crash the fuzzer reports.
void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<jsfx::AudioFile> file = jsfx::read_wave(data, size);
    if (!file) return 0;
    check(file->channels >= 1 && file->channels <= jsfx::max_audio_channels);
    check(file->sample_rate > 0);
    check(file->samples.size() % static_cast<size_t>(file->channels) == 0);
    check(file->samples.size() <= static_cast<size_t>(jsfx::max_audio_samples));
    // Each sample must be NaN or come back unchanged from a round trip through float.
    for (double v : file->samples) check(v != v || static_cast<double>(static_cast<float>(v)) == v);

    // Resample small files to a nearby rate taken from the input's last bytes.
    if (file->samples.size() <= 512 && size >= 2) {
        const int64_t from = file->sample_rate;
        // The last two bytes, the last one low, taken modulo 2*from+1 put target between from/2
        // and from/2 + 2*from; with from 8000 and a value of 256, target is 4000 + 256 = 4256.
        const int64_t target = from / 2 + static_cast<int64_t>((data[size - 1] | (data[size - 2] << 8)) % (from * 2 + 1));
        // At a rate of 1, from/2 is 0, so target can be 0.
        if (target >= 1 && target <= INT32_MAX) {
            const size_t frames = file->samples.size() / static_cast<size_t>(file->channels);
            const bool changed = jsfx::resample(*file, static_cast<int32_t>(target));
            if (changed) {
                check(file->sample_rate == target && file->position == 0);
                check(file->samples.size() % static_cast<size_t>(file->channels) == 0);
                // Integer division floors the bound: 100 frames resampled from 8000 to 4256 must
                // give at least 53.
                check(file->samples.size() / static_cast<size_t>(file->channels) >=
                      frames * static_cast<size_t>(target) / static_cast<size_t>(from));
            }
        }
    }
    return 0;
}
