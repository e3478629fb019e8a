/*
 * Implements memset, memcpy, freembuf and __memtop on a program's memory block. Each requested run
 * is clipped to the cells inside the block rather than failing.
 */
#include "jsfx/builtins_memory.h"

#include <algorithm>
#include <cstring>

#include "jsfx/convert.h"
#include "jsfx/program.h"

namespace jsfx {

// Indices and counts are 32-bit after conversion; the arithmetic on them is
// 64-bit so no sum or difference can overflow.

double* memset(Program& program, double* dest, double* value, double* count) {
    const int64_t size = program.memory_size;
    const int64_t d = to_index(*dest);
    const int64_t start = std::max<int64_t>(d, 0);
    if (start >= size) return dest;
    // Example: dest -3 and count 10 on a 100-cell block give min(10 - 3, 100 - 0) = 7, filling
    // cells 0 through 6.
    const int64_t n = std::min<int64_t>(to_index(*count) + std::min<int64_t>(d, 0), size - start);
    if (n > 0) std::fill_n(program.memory + start, n, *value);
    return dest;
}

double* memcpy(Program& program, double* dest, double* src, double* count) {
    const int64_t size = program.memory_size;
    int64_t d = to_index(*dest);
    int64_t s = to_index(*src);
    int64_t n = to_index(*count);
    // A negative source moves both starts forward and shortens the run by the same amount, so
    // source and destination cells stay paired.
    if (s < 0) {
        d -= s;
        n += s;
        s = 0;
    }
    if (d < 0) {
        s -= d;
        n += d;
        d = 0;
    }
    n = std::min(n, size - s);
    n = std::min(n, size - d);
    // memmove copes with overlapping runs; equal starts are skipped because nothing would change.
    if (d != s && n > 0) std::memmove(program.memory + d, program.memory + s, static_cast<size_t>(n) * sizeof(double));
    return dest;
}

double* freembuf(Program&, double* top) { return top; }

double __memtop(Program& program) { return program.memory_size; }

}  // namespace jsfx
