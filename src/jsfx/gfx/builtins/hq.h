#pragma once
// The built-ins that always draw anti-aliased. Script coordinates name pixel
// centres, except gfx_hq_rrect's, which are pixel edges. Each draws with the
// current colour, gfx_a and blend mode into the bitmap gfx_dest names, and
// returns 0; without a context or a target nothing is drawn.
#include <cstdint>
#include <vector>

#include "jsfx/gfx/hq/accumulator.h"

namespace jsfx {

class Program;

// gfx_hq_line(x1, y1, x2, y2, width [, cap]): a stroke of width max(width, 0);
// cap 1 (round, the default), 2 square, else butt.
double gfx_hq_line(Program& program, int argc, double* const* args);

// gfx_hq_arc(x, y, r, a1, a2, width [, caps]): the band of the given width
// centred on radius r from a1 to a2; caps > 0.5 rounds both ends of an arc
// shorter than a full turn.
double gfx_hq_arc(Program& program, int argc, double* const* args);

// gfx_hq_rrect(x, y, w, h, r): a filled rounded rectangle over pixel edges.
double gfx_hq_rrect(Program& program, int argc, double* const* args);

// gfx_hq_area(xs, ys, n, base [, pad]): the area between the curve through
// the n points memory[xs + k], memory[ys + k] and the line y = base.
double gfx_hq_area(Program& program, int argc, double* const* args);

// gfx_hq_disc(x, y, r): a filled circle.
double gfx_hq_disc(Program& program, int argc, double* const* args);

// The n points of gfx_hq_area from the memory block: cells at or below 0 (or
// NaN) read cell 0, cells past the block read scratch. At most
// max_area_points are read.
std::vector<HqPoint> read_area_points(const Program& program, double xs, double ys, int32_t n);
// The same into `points`, whose storage is reused.
void read_area_points(const Program& program, double xs, double ys, int32_t n, std::vector<HqPoint>& points);

}  // namespace jsfx
