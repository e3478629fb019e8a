#pragma once
// The FFT family and convolve_c, working in place in a program's memory.
// A block they touch never crosses a multiple of 65,536 cells; anything out
// of range does nothing. Each built-in returns its first argument.
#include <cstdint>

namespace jsfx {

class Program;

inline constexpr int64_t fft_page_size = 65536;

enum class FftMode { forward = 0, inverse = 1, real_forward = 2, real_inverse = 3, permute = 4, inverse_permute = 5 };

// The shared body of the six FFT built-ins.
void run_fft(double* memory, uint32_t memory_size, FftMode mode, double start, double size);

// Complex transforms over the largest power of two <= size (16..32768) pairs.
double* fft(Program& program, double* start, double* size);
double* ifft(Program& program, double* start, double* size);
// Real transforms over the largest power of two <= size (16..32768) doubles.
double* fft_real(Program& program, double* start, double* size);
double* ifft_real(Program& program, double* start, double* size);
// Reorders fft output into bin order (8..32768 pairs), and back.
double* fft_permute(Program& program, double* start, double* size);
double* fft_ipermute(Program& program, double* start, double* size);

// convolve_c(dest, src, count): dest[i] *= src[i] over complex pairs; an odd
// count leaves its last pair unchanged.
double* convolve_c(Program& program, double* dest, double* src, double* count);

}  // namespace jsfx
