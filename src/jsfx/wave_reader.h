#pragma once
// In-memory parser for RIFF/WAVE files with 16/24/32-bit integer or
// 32/64-bit float samples (plain or WAVE_FORMAT_EXTENSIBLE).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "jsfx/decoded_audio.h"

namespace jsfx {

// The decoded file, or nothing when the parser gives up (not a WAVE file,
// truncated chunk, unsupported format or too many frames), in which case
// the caller tries the general decoder.
std::optional<AudioFile> read_wave(const uint8_t* data, size_t size);

}  // namespace jsfx
