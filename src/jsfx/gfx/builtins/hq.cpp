/*
 * Implements the built-ins that always draw anti-aliased. Each call passes through begin_call,
 * which traces it, offers it to the draw-call cache's recording and checks the argument count; it
 * then builds its shape in the context's shared hq_shape and hands it to hq_fill together with the
 * target that gfx_dest names. For the cache, each built-in has a DrawCallType that pairs a box
 * function with a replay function. The box function gives the pixels the call may touch, padded by
 * a margin. The replay function reruns the built-in, except for areas, which are replayed from the
 * points read when they were recorded rather than from the script's memory.
 */
#include "jsfx/gfx/builtins/hq.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "jsfx/convert.h"
#include "jsfx/gfx/cache/call_boxes.h"
#include "jsfx/gfx/cache/recording.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/hq/shapes.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

// The steps every built-in here shares before it builds its shape: the
// context, the trace, the cache's record (with the points of an area) and
// the argument count. Returns the context, or null when the call draws
// nothing.
GfxContext* begin_call(Program& program, const char* name, const DrawCallType& type, int argc, double* const* args,
                       int required, std::span<const HqPoint> points = {}) {
    GfxContext* context = program.gfx;
    if (!context) return nullptr;
    GfxContext::trace_gfx_call(name, argc, args, program);
    // When recording is on and cache_record_call takes the call, nothing is drawn now; the trace
    // has already run, so recorded calls are traced as well.
    if (context->cache.record && cache_record_call(*context, program, type, argc, args, {}, points)) {
        return nullptr;
    }
    // The argument count is checked only after recording, so a call with too few arguments is
    // still offered to the cache.
    return argc >= required ? context : nullptr;
}

// begin_call, then the target gfx_dest names; null when nothing is drawn.
Bitmap* begin_fill(Program& program, const char* name, const DrawCallType& type, int argc, double* const* args,
                   int required) {
    GfxContext* context = begin_call(program, name, type, argc, args, required);
    return context ? context->dest_bitmap(program, true) : nullptr;
}

constexpr int area_arguments = 4;

// The points an area call fills, for the cache's record; none when the
// call fills nothing.
std::vector<HqPoint> area_points_to_record(const Program& program, int argc, double* const* args) {
    if (!program.gfx || !program.gfx->cache.record || argc < area_arguments) return {};
    // Saturating keeps a huge or infinite count from overflowing. Fewer than 2 points gives an
    // empty list, as gfx_hq_area then draws nothing.
    const int32_t n = saturate_to_int32(*args[2]);
    if (n < 2) return {};
    return read_area_points(program, *args[0], *args[1], n);
}

// The area through the points, filled into the target gfx_dest names.
void fill_area(GfxContext& context, Program& program, std::span<const HqPoint> points, double base, double pad) {
    context.hq_fill(program, context.dest_bitmap(program, true), build_area(context.hq_shape, points, base, pad));
}

double arg(int argc, double* const* args, int i, double absent) { return i < argc ? *args[i] : absent; }

}  // namespace

// --- How the draw-call cache records and replays these calls ---------------

namespace {

std::optional<PixelBox> stroke_box(const BoxInput& in) {
    const CallView& c = in.call;
    // Argument 4 is the stroke width, so half of it widens the segment's box: a width of 6 adds 3
    // to box_margin::hq.
    return segment_box(c, c.args.size() >= 5 ? box_margin::hq + c.arg(4) / 2 : box_margin::hq);
}
std::optional<PixelBox> band_box(const BoxInput& in) {
    const CallView& c = in.call;
    // Argument 5 is the band width, and half of it pads the circle's box in the same way as a
    // stroke.
    return circle_box(c, c.args.size() >= 6 ? box_margin::hq + c.arg(5) / 2 : box_margin::hq);
}
std::optional<PixelBox> panel_box(const BoxInput& in) { return extent_box(in.call, box_margin::shape); }
std::optional<PixelBox> disc_box(const BoxInput& in) { return circle_box(in.call, box_margin::shape); }
std::optional<PixelBox> area_box(const BoxInput& in) {
    const CallView& c = in.call;
    // The recorded points bound the box, padded by the size of the pad argument whatever its sign;
    // argument 3, the base line, is passed to box_of_pairs as well.
    return box_of_pairs(c.points, std::fabs(c.arg(4)) + box_margin::hq, c.arg(3));
}

// An area fills the points it read when it was recorded.
void replay_area(GfxContext& context, Program& program, const CallView& c) {
    // The context's area_points vector is reused, so replaying an area does not allocate for each
    // call.
    std::vector<HqPoint>& points = context.hq_shape.area_points;
    points.clear();
    // The recorded points are flattened x, y pairs; the i + 1 bound drops an odd trailing value.
    for (size_t i = 0; i + 1 < c.points.size(); i += 2) points.push_back({c.points[i], c.points[i + 1]});
    fill_area(context, program, points, c.arg(3), c.arg(4));
}

constexpr DrawCallType hq_line_call{DrawKind::hq_line, CallRole::draws, stroke_box, replay_builtin<gfx_hq_line>};
constexpr DrawCallType hq_arc_call{DrawKind::hq_arc, CallRole::draws, band_box, replay_builtin<gfx_hq_arc>};
constexpr DrawCallType hq_rrect_call{DrawKind::hq_rrect, CallRole::draws, panel_box, replay_builtin<gfx_hq_rrect>};
constexpr DrawCallType hq_disc_call{DrawKind::hq_disc, CallRole::draws, disc_box, replay_builtin<gfx_hq_disc>};
constexpr DrawCallType hq_area_call{DrawKind::hq_area, CallRole::draws, area_box, replay_area};

}  // namespace

double gfx_hq_line(Program& program, int argc, double* const* args) {
    Bitmap* target = begin_fill(program, "gfx_hq_line", hq_line_call, argc, args, 5);
    if (!target) return 0;
    // Without a sixth argument the cap is round.
    const int cap = argc >= 6 ? saturate_to_int32(*args[5]) : hq_cap::round;
    const double width = std::max(*args[4], 0.0);
    GfxContext& context = *program.gfx;
    context.hq_fill(program, target,
                    stroke_line(context.hq_shape, cap, *args[0] + 0.5, *args[1] + 0.5, *args[2] + 0.5, *args[3] + 0.5,
                                width));
    return 0;
}

double gfx_hq_arc(Program& program, int argc, double* const* args) {
    Bitmap* target = begin_fill(program, "gfx_hq_arc", hq_arc_call, argc, args, 6);
    if (!target) return 0;
    // Radius and width are limited first: an infinite radius with an
    // infinite width is a band over everything, not inf - inf.
    const double r = std::clamp(*args[2], -hq_input_limit, hq_input_limit);
    // A negative width counts as 0, and hw is half the clamped width.
    const double hw = std::clamp(*args[5], 0.0, hq_input_limit) / 2;
    const double cx = *args[0] + 0.5, cy = *args[1] + 0.5, a1 = *args[3], a2 = *args[4];
    GfxContext& context = *program.gfx;
    // The inner radius stops at 0: r = 3 with hw = 5 gives inner 0 and outer 8, which is a full
    // disc.
    context.hq_fill(program, target, build_arc(context.hq_shape, cx, cy, std::max(r - hw, 0.0), r + hw, a1, a2));
    // Caps are added only when asked for and the arc spans less than a full turn.
    if (arg(argc, args, 6, 0) > 0.5 && std::fabs(a2 - a1) < 2 * std::numbers::pi) {
        for (const double a : {a1, a2}) {
            context.hq_fill(program, target,
                            build_disc(context.hq_shape, cx + r * std::sin(a), cy - r * std::cos(a), hw));
        }
    }
    return 0;
}

double gfx_hq_rrect(Program& program, int argc, double* const* args) {
    Bitmap* target = begin_fill(program, "gfx_hq_rrect", hq_rrect_call, argc, args, 5);
    if (!target) return 0;
    GfxContext& context = *program.gfx;
    context.hq_fill(program, target,
                    build_rounded_rect(context.hq_shape, *args[0], *args[1], *args[2], *args[3], *args[4]));
    return 0;
}

double gfx_hq_disc(Program& program, int argc, double* const* args) {
    Bitmap* target = begin_fill(program, "gfx_hq_disc", hq_disc_call, argc, args, 3);
    if (!target) return 0;
    GfxContext& context = *program.gfx;
    context.hq_fill(program, target, build_disc(context.hq_shape, *args[0] + 0.5, *args[1] + 0.5, *args[2]));
    return 0;
}

double gfx_hq_area(Program& program, int argc, double* const* args) {
    // The points are read before begin_call so that the cache's record holds them; they are read
    // only while recording.
    const std::vector<HqPoint> recorded = area_points_to_record(program, argc, args);
    GfxContext* context = begin_call(program, "gfx_hq_area", hq_area_call, argc, args, area_arguments, recorded);
    if (!context) return 0;
    const int32_t n = saturate_to_int32(*args[2]);
    if (n < 2) return 0;
    std::vector<HqPoint>& points = context->hq_shape.area_points;
    // The points go into the context's reused vector rather than into a new one.
    read_area_points(program, *args[0], *args[1], n, points);
    // Without a fifth argument the pad is 0.
    fill_area(*context, program, points, *args[3], arg(argc, args, 4, 0));
    return 0;
}

void read_area_points(const Program& program, double xs, double ys, int32_t n, std::vector<HqPoint>& points) {
    auto cell = [&program](double index) {
        const uint32_t i = to_cell_index(index);
        // An index past the memory block reads program.scratch instead of memory.
        return i < program.memory_size ? program.memory[i] : program.scratch;
    };
    points.clear();
    // A negative n reads no points, and n above max_area_points reads only the first
    // max_area_points.
    const int32_t count = std::clamp(n, 0, max_area_points);
    points.reserve(static_cast<size_t>(count));
    // Point k takes its x from cell xs + k and its y from cell ys + k.
    for (int32_t k = 0; k < count; ++k) points.push_back({cell(xs + k), cell(ys + k)});
}

std::vector<HqPoint> read_area_points(const Program& program, double xs, double ys, int32_t n) {
    std::vector<HqPoint> points;
    read_area_points(program, xs, ys, n, points);
    return points;
}

}  // namespace jsfx
