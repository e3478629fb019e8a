#pragma once
// Audio files a script opens by name: decoded whole into memory when opened,
// then read one value at a time through the file built-ins.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jsfx/decoded_audio.h"

namespace jsfx {

// Files larger than this are refused before they are read: even 64-bit
// samples at the sample cap fit, with room for headers and tags.
inline constexpr int64_t max_audio_file_bytes = max_audio_samples * 8 + (int64_t{64} << 20);

// Decodes the file at `path`: WAVE in the common integer and float formats
// by our own parser, everything else (and WAVE the parser refuses) through
// libsndfile. Only regular files are read. Null when the file cannot be
// opened, is too large or cannot be decoded.
std::shared_ptr<AudioFile> load_audio_file(const std::string& path);

// Reads a whole regular file, refusing FIFOs, devices, directories and
// files above `max_bytes` without reading them. False on any failure.
bool read_regular_file(const std::string& path, int64_t max_bytes, std::vector<uint8_t>& bytes);

}  // namespace jsfx
