#pragma once
// The "ORLDPRE1" user preset file: an 8-byte magic, a uint32 value count and
// that many doubles, all in host byte order with no padding.
#include <cstddef>
#include <cstdint>
#include <string>

namespace jsfx {

inline constexpr char preset_magic[8] = {'O', 'R', 'L', 'D', 'P', 'R', 'E', '1'};
inline constexpr size_t preset_header_size = sizeof preset_magic + sizeof(uint32_t);

// Writes a whole preset file to an open descriptor; false on any short or
// failed write.
bool write_preset_file(int fd, const double* values, uint32_t count);

// Reads up to `max` values of the preset file at `path` into `dest` and
// returns how many whole values it read. Only a regular file with the magic
// counts; the read never goes past the file's declared count or `max`, and
// uses no buffer that grows with either.
uint32_t read_preset_file(const std::string& path, double* dest, uint32_t max);

}  // namespace jsfx
