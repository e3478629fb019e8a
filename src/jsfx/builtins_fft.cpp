/*
 * Runs the FFT built-ins and convolve_c in place on a program's memory. Each FFT call converts
 * start and size and rounds the size down to a power of two capped at Fft::max_size. It then
 * checks that the block stays inside memory and inside one 65,536-cell page before dispatching to
 * the shared Fft instance. convolve_c applies the same page rule to both complex runs before
 * multiplying them pairwise. A rejected request returns without touching memory.
 */
#include "jsfx/builtins_fft.h"

#include <algorithm>
#include <bit>

#include "jsfx/convert.h"
#include "jsfx/fft.h"
#include "jsfx/program.h"

namespace jsfx {
namespace {

bool is_complex(FftMode mode) { return mode != FftMode::real_forward && mode != FftMode::real_inverse; }

// True when [start, start + items) lies inside the block and inside one page.
bool fits_one_page(int64_t start, int64_t items, uint32_t memory_size) {
    // Example: start 65530 with 16 items ends at 65545. 65530/65536 is 0 but 65545/65536 is 1, so
    // the block crosses a page and is refused.
    return start >= 0 && start + items <= static_cast<int64_t>(memory_size) &&
           start / fft_page_size == (start + items - 1) / fft_page_size;
}

}  // namespace

void run_fft(double* memory, uint32_t memory_size, FftMode mode, double start, double size) {
    const Fft& engine = Fft::instance();
    const int64_t s = to_index(start);
    const int64_t requested = to_index(size);
    if (requested < 2) return;
    // Example: size 1000 becomes 512. The guard above keeps the value passed to bit_floor at 2 or
    // more.
    const int n = static_cast<int>(std::min<int64_t>(std::bit_floor(static_cast<uint64_t>(requested)), Fft::max_size));
    const bool complex = is_complex(mode);
    const bool permuting = mode == FftMode::permute || mode == FftMode::inverse_permute;
    // Permutations accept 8 points and up, transforms 16 and up; anything smaller does nothing.
    if (n < (permuting ? 8 : 16)) return;
    // Complex modes take two doubles per point, so 512 pairs occupy 1024 cells.
    const int64_t items = complex ? 2 * static_cast<int64_t>(n) : n;
    if (!fits_one_page(s, items, memory_size)) return;

    double* data = memory + s;
    switch (mode) {
        case FftMode::forward: engine.complex(data, n, false); break;
        case FftMode::inverse: engine.complex(data, n, true); break;
        case FftMode::real_forward: engine.real(data, n, false); break;
        case FftMode::real_inverse: engine.real(data, n, true); break;
        case FftMode::permute: engine.permute(data, n, false); break;
        case FftMode::inverse_permute: engine.permute(data, n, true); break;
    }
}

namespace {

double* run_fft_builtin(Program& program, FftMode mode, double* start, double* size) {
    run_fft(program.memory, program.memory_size, mode, *start, *size);
    // Returning the start pointer gives each built-in its first argument as result.
    return start;
}

}  // namespace

double* fft(Program& program, double* start, double* size) {
    return run_fft_builtin(program, FftMode::forward, start, size);
}
double* ifft(Program& program, double* start, double* size) {
    return run_fft_builtin(program, FftMode::inverse, start, size);
}
double* fft_real(Program& program, double* start, double* size) {
    return run_fft_builtin(program, FftMode::real_forward, start, size);
}
double* ifft_real(Program& program, double* start, double* size) {
    return run_fft_builtin(program, FftMode::real_inverse, start, size);
}
double* fft_permute(Program& program, double* start, double* size) {
    return run_fft_builtin(program, FftMode::permute, start, size);
}
double* fft_ipermute(Program& program, double* start, double* size) {
    return run_fft_builtin(program, FftMode::inverse_permute, start, size);
}

double* convolve_c(Program& program, double* dest, double* src, double* count) {
    const int64_t d = to_index(*dest);
    const int64_t s = to_index(*src);
    const int64_t n = to_index(*count);
    if (n < 1 || n > Fft::max_size || d < 0 || s < 0) return dest;
    const int64_t items = 2 * n;
    const int64_t size = program.memory_size;
    if (d + items > size || s + items > size) return dest;
    // Example: dest 65500 with count 30 spans 60 cells, and 65500 % 65536 + 60 = 65560 exceeds the
    // page, so nothing happens.
    if (d % fft_page_size + items > fft_page_size || s % fft_page_size + items > fft_page_size) return dest;
    // Clearing the low bit makes an odd count process one pair fewer; for example, 7 pairs become
    // 6.
    Fft::complex_multiply(program.memory + d, program.memory + s, n & ~int64_t{1});
    return dest;
}

}  // namespace jsfx
