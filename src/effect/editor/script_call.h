#pragma once
// Calls a built-in that takes an argument count and a list of references
// with plain values, as a script call passes its arguments:
// `call(gfx_rect, p, x, y, w, h)`. The built-in's writes to its arguments
// are dropped; pass the references yourself where a result comes back that way.
#include <cstddef>

#include "jsfx/program.h"

namespace jsfx::script {

using VarArgBuiltin = double (*)(Program&, int, double* const*);

template <class... Args>
double call(VarArgBuiltin builtin, Program& p, Args... args) {
    double values[] = {0.0, static_cast<double>(args)...};  // the leading 0 keeps the array non-empty
    double* refs[sizeof...(Args) + 1];
    for (size_t i = 0; i < sizeof...(Args); ++i) refs[i] = &values[i + 1];
    return builtin(p, static_cast<int>(sizeof...(Args)), refs);
}

}  // namespace jsfx::script
