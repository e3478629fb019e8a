#include "jsfx/builtins_slider.h"

#include <cmath>
#include <cstdint>

#include "jsfx/convert.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

struct MaskBit {
    int word;
    uint64_t bits;
};

// A value taken as a mask of sliders 1..64. NaN marks nothing; magnitudes at
// or past 2^64 (infinity included) mark all 64 instead of converting out of range.
uint64_t value_mask(double v) {
    const double m = std::fabs(v) + 0.0001;
    if (m != m) return 0;
    if (m >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(m);
}

// A slider variable names its own bit; any other argument is a mask of word 0.
MaskBit mask_of(const Program& program, const double* arg) {
    const int n = program.slider_index_of(arg);
    if (n > 0) return {(n - 1) / 64, uint64_t{1} << ((n - 1) % 64)};
    return {0, value_mask(*arg)};
}

}  // namespace

double* slider(Program& program, double* index) {
    const int32_t n = to_index(*index);
    return (n >= 1 && n <= slider_count) ? &program.slider_var(n) : &program.scratch;
}

double* spl(Program& program, double* index) {
    const int32_t n = to_index(*index);
    return (n >= 0 && n < spl_count) ? &program.spl[n] : &program.scratch;
}

double slider_automate(Program& program, int argc, double* const* args) {
    if (argc < 1) return 0;
    const MaskBit m = mask_of(program, args[0]);
    program.automate_mask[m.word].fetch_or(m.bits);
    program.change_mask[m.word].fetch_or(m.bits);
    return 0;
}

double sliderchange(Program& program, double* x) {
    // Truncates to exactly -1: asks for an undo point, even from a slider variable.
    if (*x > -2.0 && *x <= -1.0) {
        program.undo_point.exchange(1);
        return 0;
    }
    const MaskBit m = mask_of(program, x);
    program.change_mask[m.word].fetch_or(m.bits);
    return 0;
}

}  // namespace jsfx
