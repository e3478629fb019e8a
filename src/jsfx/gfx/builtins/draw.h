#pragma once
// The drawing built-ins: the drawing colour, rectangles, lines, circles,
// arcs, filled polygons, rounded rectangles, gradients and the pixel read.
//
// Each draws into the bitmap gfx_dest names with the current colour, gfx_a
// as opacity and the blend mode of gfx_mode. While the frame's anti-aliased
// flag is on (gfx_hq above 0.5 when the frame began), lines, circles, arcs,
// triangles and rounded rectangles are built as shapes for the anti-aliased
// renderer instead; every other drawing first composites its pending fill,
// so the picture keeps the order of the calls. Without a context, a target
// or enough arguments a built-in draws nothing and returns its usual value;
// no number makes one fail.
//
// Built-ins take the argument count and an array of argument pointers,
// except gfx_getpixel, whose three arguments are all written.
#include <span>

namespace jsfx {

class Program;

// gfx_set(r [, g, b, a, mode, dest, a2]): sets the drawing colour. g and b
// default to r (so gfx_set(r, g) has blue r); a, a2 default to 1 and mode to
// 0; gfx_dest changes only with six or more arguments. Needs no context.
double gfx_set(Program& program, int argc, double* const* args);

// gfx_rect(x, y, w, h [, filled]): fills (default) or frames the w by h
// pixels from (x, y), all floored; nothing when w or h floors to 0 or less.
double gfx_rect(Program& program, int argc, double* const* args);

// gfx_line(x1, y1, x2, y2 [, aa]): a one-pixel line between the floored end
// points; aa (default on) anti-aliases it. Under gfx_hq a sloped line is a
// stroke of width 1 between the pixel centres; horizontal and vertical
// lines are always drawn exactly.
double gfx_line(Program& program, int argc, double* const* args);
// gfx_line(x1, y1, x2, y2, aa) with the arguments passed as values, for
// compiled scripts that draw many lines: the same drawing, without an
// argument array.
double gfx_line_values(Program& program, double x1, double y1, double x2, double y2, double aa);
// The end points of one line of gfx_lines_values.
struct LineValues {
    double x1, y1, x2, y2;
};
// Each line in turn drawn as gfx_line_values(x1, y1, x2, y2, aa) draws it.
void gfx_lines_values(Program& program, std::span<const LineValues> lines, double aa);

// gfx_lineto(x, y [, aa]): a line from the pen (gfx_x, gfx_y) to (x, y),
// after which the pen is at (x, y) whenever there was a target to draw into.
// Returns x.
double gfx_lineto(Program& program, int argc, double* const* args);

// gfx_circle(x, y, r [, fill [, aa]]): a circle outline, or a disc when fill
// is above 0.5; aa defaults to on.
double gfx_circle(Program& program, int argc, double* const* args);

// gfx_arc(x, y, r, angle1, angle2 [, aa]): part of a circle outline from
// angle1 to angle2 (radians, 0 up, clockwise).
double gfx_arc(Program& program, int argc, double* const* args);

// gfx_triangle(x1, y1, x2, y2, x3, y3 [, x, y ...]): fills the polygon of up
// to 512 points (the first 1024 values; an odd last value is ignored).
// Exact drawing fills convex polygons; under gfx_hq any polygon is filled.
double gfx_triangle(Program& program, int argc, double* const* args);

// gfx_roundrect(x, y, w, h, radius [, aa]): the outline of a rounded
// rectangle; nothing unless w and h are above 0.
double gfx_roundrect(Program& program, int argc, double* const* args);

// gfx_gradrect(x, y, w, h, r, g, b, a [, drdx, dgdx, dbdx, dadx [, drdy,
// dgdy, dbdy, dady]]): fills a rectangle whose colour starts at (r, g, b, a)
// and changes by the deltas per pixel across and down. The drawing colour
// and gfx_a are not used. With fewer than eight arguments nothing is drawn,
// though the frame's first drawing has still cleared the framebuffer.
double gfx_gradrect(Program& program, int argc, double* const* args);

// gfx_getpixel(r, g, b): the colour of the pixel at the pen (0 outside the
// target), each channel 0..1; returns the new r. The alpha is not read.
double gfx_getpixel(Program& program, double* r, double* g, double* b);

}  // namespace jsfx
