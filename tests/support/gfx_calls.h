#pragma once
// Short ways to call the drawing built-ins from C++, as compiled @gfx code
// does: copies of the values, then the argument count and pointers.
#include <array>
#include <cassert>
#include <initializer_list>

#include "jsfx/gfx/builtins/image.h"
#include "jsfx/program.h"

namespace jsfx::test {

using ArgcBuiltin = double (*)(Program&, int, double* const*);

inline constexpr int max_call_values = 32;

// Calls a built-in that takes an argument count.
inline double call(Program& p, ArgcBuiltin fn, std::initializer_list<double> values) {
    assert(values.size() <= max_call_values);
    std::array<double, max_call_values> copies{};
    std::array<double*, max_call_values> pointers{};
    int n = 0;
    for (const double v : values) {
        copies[n] = v;
        pointers[n] = &copies[n];
        ++n;
    }
    return fn(p, n, pointers.data());
}

// gfx_setimgdim(slot, w, h).
inline double set_image_dim(Program& p, double slot, double w, double h) { return gfx_setimgdim(p, &slot, &w, &h); }

}  // namespace jsfx::test
