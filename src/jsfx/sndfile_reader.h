#pragma once
// The general audio decoder (libsndfile: WAV, AIFF, FLAC, Ogg/Vorbis, Opus,
// MP3, ...), used for everything the WAVE parser does not read.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "jsfx/decoded_audio.h"

namespace jsfx {

// Decodes an in-memory file to interleaved 32-bit float frames at its own
// rate, stopping before `max_audio_samples`. Nothing when the format is
// unknown, has 0 or more than 64 channels, no rate, or yields no samples.
std::optional<AudioFile> read_with_sndfile(const uint8_t* data, size_t size);

}  // namespace jsfx
