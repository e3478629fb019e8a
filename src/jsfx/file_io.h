#pragma once
// Small POSIX file helpers shared by the run time's file writers.
#include <cstddef>

namespace jsfx {

// Writes every byte, retrying short writes and interrupted calls.
bool write_all(int fd, const void* bytes, size_t size);

}  // namespace jsfx
