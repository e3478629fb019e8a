#pragma once
// Geometry the anti-aliased renderer's tests compare coverage against.
#include <cstddef>

#include "jsfx/gfx/hq/accumulator.h"

namespace jsfx::test {

// Signed shoelace area of one contour (positive clockwise on the screen).
inline double shoelace(const HqContour& c) {
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const HqPoint& p = c[i];
        const HqPoint& q = c[(i + 1) % c.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

}  // namespace jsfx::test
