#include "jsfx/gfx/builtins/draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "jsfx/convert.h"
#include "jsfx/gfx/cache/call_boxes.h"
#include "jsfx/gfx/cache/frame_record.h"
#include "jsfx/gfx/cache/recording.h"
#include "jsfx/gfx/raster/arcs.h"
#include "jsfx/gfx/raster/circles.h"
#include "jsfx/gfx/raster/gradient.h"
#include "jsfx/gfx/raster/lines.h"
#include "jsfx/gfx/raster/polygons.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/gfx_coords.h"
#include "jsfx/gfx/hq/shapes.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

// gfx_triangle uses at most this many values (512 points).
constexpr int max_polygon_values = 1024;

// The drawing style every exact drawing call hands to the pixel layer.
struct Style {
    uint32_t colour;
    float opacity;
    int mode;
};

Style style_of(const Program& program) {
    return {GfxContext::current_color(program), GfxContext::current_opacity(program),
            GfxContext::current_blend_mode(program)};
}

// A drawing call's target after the steps every call shares: the context,
// the trace, the cache's record, and the bitmap gfx_dest names. Null when
// the call draws nothing. (A call with too few arguments is traced and
// recorded, and then draws nothing.)
Bitmap* call_target(Program& program, const char* name, const DrawCallType& type, int argc, double* const* args,
                    int required) {
    GfxContext* context = program.gfx;
    if (!context) return nullptr;
    GfxContext::trace_gfx_call(name, argc, args, program);
    if (context->cache.record && cache_record_call(*context, program, type, argc, args)) return nullptr;
    if (argc < required) return nullptr;
    return context->dest_bitmap(program, true);
}

// Before an exact drawing call: composite the pending anti-aliased fill and
// count the call (with the frame's deferred clear).
void begin_exact(Program& program, Bitmap* target) {
    program.gfx->flush_hq();
    program.gfx->touch_bitmap(target, program);
}

// The floored corner and size of gfx_rect and gfx_gradrect, when all four
// are numbers and both sides at least 1.
struct PixelRect {
    int32_t x, y, w, h;
};

std::optional<PixelRect> floored_rect(double* const* args) {
    const std::optional<int32_t> x = floor_coord(*args[0]), y = floor_coord(*args[1]);
    const std::optional<int32_t> w = floor_coord(*args[2]), h = floor_coord(*args[3]);
    if (!x || !y || !w || !h || *w < 1 || *h < 1) return std::nullopt;
    return PixelRect{*x, *y, *w, *h};
}

// A flag argument: set when above 0.5, `absent` when not given.
bool flag(int argc, double* const* args, int i, bool absent) { return i < argc ? *args[i] > 0.5 : absent; }

// floor_coord of a value that is not NaN: floor, saturated to int32. In
// the int32 range truncation and a step down for negative fractions is the
// floor, without a call or the long sequence std::floor compiles to.
int32_t floored(double v) {
    if (v >= 2147483647.0) return INT32_MAX;
    if (v < -2147483647.0) return INT32_MIN;
    const int32_t t = static_cast<int32_t>(v);
    return t - static_cast<int32_t>(v < t);
}

// The lines between script points of gfx_line, gfx_lineto and a compiled
// script's runs of lines, all into one target with one style: a stroke for
// the anti-aliased renderer, or an exact line between the floored points,
// clipped first. What does not change from line to line (the target's
// pixels, the style, and for a run of lines the pixel operation of its
// horizontal and vertical lines) is read once.
class SegmentDrawer {
public:
    SegmentDrawer(Program& program, Bitmap& target) : program_(program), context_(*program.gfx), target_(target) {}

    // The line from `from` to `to`; the exact line is drawn from `to` back
    // to `from` when `exact_backwards` is set.
    void draw(double from_x, double from_y, double to_x, double to_y, bool aa, bool exact_backwards) {
        draw_with(from_x, from_y, to_x, to_y, aa, exact_backwards,
                  [this, aa](int32_t ax, int32_t ay, int32_t bx, int32_t by) { exact_line(ax, ay, bx, by, aa); });
    }

    // The lines of a run in turn, each as draw() draws it, with the pixel
    // operation of the horizontal and vertical ones picked once.
    void draw_all(std::span<const LineValues> lines, bool aa) {
        prepare();
        const ColorBlend axis = line_blend(style_->colour, style_->opacity, style_->mode);
        if (!axis.draws()) {  // its lines still composite strokes and count as drawing
            for (const LineValues& line : lines) draw(line.x1, line.y1, line.x2, line.y2, aa, false);
            return;
        }
        with_pixel_op(axis, [&](auto op) {
            for (const LineValues& line : lines) {
                draw_with(line.x1, line.y1, line.x2, line.y2, aa, false,
                          [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
                              if (ay == by || ax == bx) {
                                  blend_axis_line(*view_, ax, ay, bx, by, axis, op);
                              } else {
                                  exact_line(ax, ay, bx, by, aa);
                              }
                          });
            }
        });
    }

private:
    // The exact line of end points inside the target, in the drawer's style.
    void exact_line(int32_t ax, int32_t ay, int32_t bx, int32_t by, bool aa) const {
        draw_clipped_line(*view_, ax, ay, bx, by, style_->colour, style_->opacity, style_->mode, aa);
    }

    void prepare() {
        if (view_) return;
        view_ = &target_ == &context_.framebuffer ? pixel_view(context_.framebuffer) : pixel_view(target_);
        style_ = &GfxContext::cached_style(program_, context_.line_style);
    }

    // The steps every line takes; `exact(ax, ay, bx, by)` draws the exact
    // line of end points inside the target.
    template <class Exact>
    void draw_with(double from_x, double from_y, double to_x, double to_y, bool aa, bool exact_backwards,
                   Exact&& exact) {
        if (std::isnan(from_x) || std::isnan(from_y) || std::isnan(to_x) || std::isnan(to_y)) return;
        const int32_t x1 = floored(from_x), y1 = floored(from_y), x2 = floored(to_x), y2 = floored(to_y);
        if (context_.hq_on && aa && x1 != x2 && y1 != y2) {
            context_.hq_stroke(program_, target_,
                               {hq_cap::square, from_x + 0.5, from_y + 0.5, to_x + 0.5, to_y + 0.5, 1});
            return;
        }
        context_.flush_hq();
        int32_t ax = x1, ay = y1, bx = x2, by = y2;
        if (exact_backwards) std::swap(ax, bx), std::swap(ay, by);
        prepare();
        const auto inside = [this](int32_t x, int32_t y) {
            return static_cast<uint32_t>(x) < static_cast<uint32_t>(view_->width) &&
                   static_cast<uint32_t>(y) < static_cast<uint32_t>(view_->height);
        };
        if (!(inside(ax, ay) && inside(bx, by)) && !clip_line(ax, ay, bx, by, 0, 0, view_->width, view_->height)) {
            return;
        }
        context_.touch_bitmap(&target_, program_);
        exact(ax, ay, bx, by);
    }

    Program& program_;
    GfxContext& context_;
    Bitmap& target_;
    std::optional<PixelView> view_;
    const DrawStyle* style_ = nullptr;
};

void draw_segment(Program& program, Bitmap* target, double from_x, double from_y, double to_x, double to_y,
                  bool aa, bool exact_backwards) {
    SegmentDrawer(program, *target).draw(from_x, from_y, to_x, to_y, aa, exact_backwards);
}

}  // namespace

// --- How the draw-call cache records and replays these calls ---------------

namespace {

std::optional<PixelBox> floored_rect_box(const BoxInput& in) {
    const CallView& c = in.call;
    const double x = std::floor(c.arg(0)), y = std::floor(c.arg(1));
    return box_around(x, y, x + std::floor(c.arg(2)), y + std::floor(c.arg(3)), box_margin::rect);
}
std::optional<PixelBox> line_box(const BoxInput& in) { return segment_box(in.call, box_margin::shape); }
std::optional<PixelBox> pen_line_box(const BoxInput& in) {
    const GfxState& s = in.call.state();
    return box_around(s.x, s.y, in.call.arg(0), in.call.arg(1), box_margin::shape);
}
std::optional<PixelBox> round_box(const BoxInput& in) { return circle_box(in.call, box_margin::shape); }
std::optional<PixelBox> polygon_box(const BoxInput& in) { return box_of_pairs(in.call.args, box_margin::shape); }
std::optional<PixelBox> outline_box(const BoxInput& in) { return extent_box(in.call, box_margin::shape); }

// A skipped gfx_lineto still moves the pen.
void move_pen(Program& program, const CallView& c) {
    if (c.args.size() < 2) return;
    program.gfx_x = c.args[0];
    program.gfx_y = c.args[1];
}

constexpr DrawCallType rect_call{DrawKind::rect, CallRole::draws, floored_rect_box, replay_builtin<gfx_rect>};
constexpr DrawCallType line_call{DrawKind::line, CallRole::draws, line_box, replay_builtin<gfx_line>};
constexpr DrawCallType lineto_call{DrawKind::lineto, CallRole::draws, pen_line_box, replay_builtin<gfx_lineto>,
                                   move_pen};
constexpr DrawCallType circle_call{DrawKind::circle, CallRole::draws, round_box, replay_builtin<gfx_circle>};
constexpr DrawCallType arc_call{DrawKind::arc, CallRole::draws, round_box, replay_builtin<gfx_arc>};
constexpr DrawCallType triangle_call{DrawKind::triangle, CallRole::draws, polygon_box, replay_builtin<gfx_triangle>};
constexpr DrawCallType roundrect_call{DrawKind::roundrect, CallRole::draws, outline_box,
                                      replay_builtin<gfx_roundrect>};
constexpr DrawCallType gradrect_call{DrawKind::gradrect, CallRole::draws, floored_rect_box,
                                     replay_builtin<gfx_gradrect>};

}  // namespace

double gfx_set(Program& program, int argc, double* const* args) {
    if (argc < 1) return 0;
    program.gfx_r = *args[0];
    program.gfx_g = argc >= 2 ? *args[1] : *args[0];
    program.gfx_b = argc >= 3 ? *args[2] : *args[0];
    program.gfx_a = argc >= 4 ? *args[3] : 1;
    program.gfx_mode = argc >= 5 ? *args[4] : 0;
    if (argc >= 6) program.gfx_dest = *args[5];
    program.gfx_a2 = argc >= 7 ? *args[6] : 1;
    return 0;
}

double gfx_rect(Program& program, int argc, double* const* args) {
    Bitmap* target = call_target(program, "gfx_rect", rect_call, argc, args, 4);
    if (!target) return 0;
    const std::optional<PixelRect> rect = floored_rect(args);
    if (!rect) return 0;
    const Style s = style_of(program);
    const bool filled = flag(argc, args, 4, true);
    program.gfx->flush_hq();
    program.gfx->touch_bitmap(target, program,
                              filled && fill_covers(*target, rect->x, rect->y, rect->w, rect->h, s.colour, s.opacity, s.mode));
    if (filled) {
        fill_rect(*target, rect->x, rect->y, rect->w, rect->h, s.colour, s.opacity, s.mode);
    } else {
        draw_rect(*target, rect->x, rect->y, rect->w - 1, rect->h - 1, s.colour, s.opacity, s.mode);
    }
    return 0;
}

double gfx_line(Program& program, int argc, double* const* args) {
    Bitmap* target = call_target(program, "gfx_line", line_call, argc, args, 4);
    if (!target) return 0;
    draw_segment(program, target, *args[0], *args[1], *args[2], *args[3], flag(argc, args, 4, true), false);
    return 0;
}

double gfx_line_values(Program& program, double x1, double y1, double x2, double y2, double aa) {
    const LineValues line{x1, y1, x2, y2};
    gfx_lines_values(program, std::span<const LineValues>(&line, 1), aa);
    return 0;
}

namespace {

// How many of the lines, from the first, the last frame made here too, as
// gfx_line calls in the same drawing state, while a frame is compared with
// it; they are skipped.
size_t lines_matching_last_frame(Program& program, std::span<const LineValues> lines, double aa) {
    GfxContext& gfx = *program.gfx;
    const std::span<const DrawCall> ahead = frame_record_calls_ahead(gfx);
    if (ahead.empty()) return 0;
    const GfxState state = snapshot_gfx_state(gfx, program);
    const size_t limit = std::min(lines.size(), ahead.size());
    size_t n = 0;
    for (; n < limit; ++n) {
        const DrawCall& call = ahead[n];
        const LineValues& line = lines[n];
        if (call.type != &line_call || call.arg_count != 5 || !same_bits(call.inline_args[0], line.x1) ||
            !same_bits(call.inline_args[1], line.y1) || !same_bits(call.inline_args[2], line.x2) ||
            !same_bits(call.inline_args[3], line.y2) || !same_bits(call.inline_args[4], aa) ||
            !same_gfx_state(call.state, state)) {
            break;
        }
    }
    frame_record_skip(gfx, n);
    return n;
}

}  // namespace

void gfx_lines_values(Program& program, std::span<const LineValues> lines, double aa) {
    GfxContext* context = program.gfx;
    if (!context) return;
    if (GfxContext::gfx_trace() || context->cache.record) {
        if (!GfxContext::gfx_trace()) lines = lines.subspan(lines_matching_last_frame(program, lines, aa));
        for (const LineValues& line : lines) {
            double values[] = {line.x1, line.y1, line.x2, line.y2, aa};
            double* refs[] = {&values[0], &values[1], &values[2], &values[3], &values[4]};
            gfx_line(program, 5, refs);
        }
        return;
    }
    Bitmap* target = context->dest_bitmap(program, true);
    if (!target) return;
    SegmentDrawer(program, *target).draw_all(lines, aa > 0.5);
}

double gfx_lineto(Program& program, int argc, double* const* args) {
    GfxContext::trace_gfx_call("gfx_lineto", argc, args, program);
    const double result = argc >= 1 ? *args[0] : 0;
    if (!program.gfx) return result;
    // A skipped line still moves the pen.
    if (program.gfx->cache.record && cache_record_call(*program.gfx, program, lineto_call, argc, args)) {
        return result;
    }
    if (argc < 2) return result;
    const double x = *args[0], y = *args[1];
    Bitmap* target = program.gfx->dest_bitmap(program, true);
    if (!target) return x;
    // The exact line runs from the new point back to the pen.
    draw_segment(program, target, program.gfx_x, program.gfx_y, x, y, flag(argc, args, 2, true), true);
    program.gfx_x = x;
    program.gfx_y = y;
    return x;
}

double gfx_circle(Program& program, int argc, double* const* args) {
    Bitmap* target = call_target(program, "gfx_circle", circle_call, argc, args, 3);
    if (!target) return 0;
    const double x = *args[0], y = *args[1], r = *args[2];
    const bool fill = flag(argc, args, 3, false);
    const bool aa = argc <= 4 || *args[4] > 0.5;
    if (program.gfx->hq_on && aa) {
        program.gfx->hq_fill(program, target,
                             fill ? build_disc(program.gfx->hq_shape, x + 0.5, y + 0.5, r + 0.45)
                                  : build_ring(program.gfx->hq_shape, x + 0.5, y + 0.5, r - 0.5, r + 0.5));
        return 0;
    }
    begin_exact(program, target);
    const Style s = style_of(program);
    if (fill) {
        fill_circle(*target, to_float(x), to_float(y), to_float(r), s.colour, s.opacity, s.mode, aa);
    } else {
        draw_circle(*target, to_float(x), to_float(y), to_float(r), s.colour, s.opacity, s.mode, aa);
    }
    return 0;
}

double gfx_arc(Program& program, int argc, double* const* args) {
    Bitmap* target = call_target(program, "gfx_arc", arc_call, argc, args, 5);
    if (!target) return 0;
    const double x = *args[0], y = *args[1], r = *args[2], a1 = *args[3], a2 = *args[4];
    const bool aa = flag(argc, args, 5, true);
    if (program.gfx->hq_on && aa) {
        program.gfx->hq_fill(program, target,
                             build_arc(program.gfx->hq_shape, x + 0.5, y + 0.5, r - 0.5, r + 0.5, a1, a2));
        return 0;
    }
    begin_exact(program, target);
    const Style s = style_of(program);
    draw_arc(*target, to_float(x), to_float(y), to_float(r), to_float(a1), to_float(a2), s.colour, s.opacity, s.mode,
             aa);
    return 0;
}

double gfx_triangle(Program& program, int argc, double* const* args) {
    Bitmap* target = call_target(program, "gfx_triangle", triangle_call, argc, args, 6);
    if (!target) return 0;
    const int points = std::min(argc, max_polygon_values) / 2;
    if (program.gfx->hq_on) {
        std::array<double, max_polygon_values> coords;
        for (int i = 0; i < 2 * points; ++i) coords[i] = *args[i] + 0.5;
        program.gfx->hq_fill(program, target, build_polygon(program.gfx->hq_shape, coords.data(), points));
        return 0;
    }
    begin_exact(program, target);
    std::array<int32_t, max_polygon_values / 2> xs, ys;
    for (int i = 0; i < points; ++i) {
        const std::optional<int32_t> x = trunc_coord(*args[2 * i]), y = trunc_coord(*args[2 * i + 1]);
        if (!x || !y) return 0;
        xs[i] = *x, ys[i] = *y;
    }
    const Style s = style_of(program);
    if (points == 3) {
        fill_triangle(*target, xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], s.colour, s.opacity, s.mode);
    } else {
        fill_convex_polygon(*target, xs.data(), ys.data(), points, s.colour, s.opacity, s.mode);
    }
    return 0;
}

double gfx_roundrect(Program& program, int argc, double* const* args) {
    Bitmap* target = call_target(program, "gfx_roundrect", roundrect_call, argc, args, 5);
    if (!target) return 0;
    const double x = *args[0], y = *args[1], w = *args[2], h = *args[3];
    if (!(w > 0) || !(h > 0)) return 0;
    const int32_t radius = saturate_to_int32(*args[4]);
    const bool aa = flag(argc, args, 5, true);
    if (program.gfx->hq_on && aa) {
        program.gfx->hq_fill(program, target,
                             build_rounded_frame(program.gfx->hq_shape, x + 0.5, y + 0.5, w, h, radius, 1));
        return 0;
    }
    begin_exact(program, target);
    const Style s = style_of(program);
    draw_round_rect(*target, to_float(x), to_float(y), to_float(w), to_float(h), radius, s.colour, s.opacity, s.mode,
                    aa);
    return 0;
}

double gfx_gradrect(Program& program, int argc, double* const* args) {
    Bitmap* target = call_target(program, "gfx_gradrect", gradrect_call, argc, args, 4);
    if (!target) return 0;
    const std::optional<PixelRect> rect = floored_rect(args);
    if (!rect) return 0;
    begin_exact(program, target);
    if (argc < 8) return 0;
    // Start colour and the deltas across, then down; missing deltas are 0.
    std::array<float, 12> v{};
    for (int i = 0; i < 12 && 4 + i < argc; ++i) v[i] = to_float(*args[4 + i]);
    grad_rect(*target, rect->x, rect->y, rect->w, rect->h, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
              GfxContext::current_blend_mode(program));
    return 0;
}

double gfx_getpixel(Program& program, double* r, double* g, double* b) {
    GfxContext* context = program.gfx;
    if (!context) return *r;
    // While a record runs, the kept frame may answer the read.
    if (context->cache.record && cache_read_pixel(*context, program, *r, *g, *b)) return *r;
    Bitmap* target = context->dest_bitmap(program, false);
    if (!target) return *r;
    context->flush_hq();
    const std::optional<int32_t> x = trunc_coord(program.gfx_x), y = trunc_coord(program.gfx_y);
    const uint32_t p = x && y ? get_pixel(*target, *x, *y) : 0;
    *r = static_cast<double>((p >> 16) & 255) / 255.0;
    *g = static_cast<double>((p >> 8) & 255) / 255.0;
    *b = static_cast<double>(p & 255) / 255.0;
    cache_note_pixel_read(*context, *r, *g, *b);
    return *r;
}

}  // namespace jsfx
