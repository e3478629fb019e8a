#pragma once
// Flush-to-zero and denormals-are-zero (MXCSR) while the audio thread is in
// the plug-in; the host's floating-point control state comes back on every
// way out, exceptions included.
#include <xmmintrin.h>

namespace jsfx::vst3 {

class DenormalGuard {
public:
    static constexpr unsigned int flush_to_zero = 0x8000;
    static constexpr unsigned int denormals_are_zero = 0x40;

    DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | flush_to_zero | denormals_are_zero); }
    ~DenormalGuard() { _mm_setcsr(saved_); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned int saved_;
};

}  // namespace jsfx::vst3
