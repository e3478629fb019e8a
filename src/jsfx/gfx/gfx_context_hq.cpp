// The context's entry to the anti-aliased renderer: fills of one style merge
// into one pending batch, which is composited when the style changes or any
// other operation touches a bitmap (flush_hq). A batch of line strokes alone
// waits as the strokes' arguments, so that one drawn in an earlier frame
// composites its kept coverage.
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program.h"

namespace jsfx {

void GfxContext::hq_fill(Program& program, Bitmap* target, std::span<const HqContour> shape) {
    if (!target || !hq_shape_drawable(shape)) return;
    hq_fill_drawable(program, *target, shape);
}

void GfxContext::join_hq_batch(Program& program, Bitmap& target) {
    const DrawStyle& style = cached_style(program, hq_style);
    // A NaN opacity never equals the batch's, so it never joins a batch.
    const bool same_style =
        &target == hq_target && style.colour == hq_color && style.opacity == hq_alpha && style.mode == hq_mode;
    if (!same_style) flush_hq();
    touch_bitmap(&target, program);
    hq_target = &target;
    hq_color = style.colour;
    hq_alpha = style.opacity;
    hq_mode = style.mode;
}

void GfxContext::hq_fill_drawable(Program& program, Bitmap& target, std::span<const HqContour> shape) {
    join_hq_batch(program, target);
    add_pending_strokes();
    hq.hq_add_contours(shape, target.width(), target.height());
}

void GfxContext::hq_stroke(Program& program, Bitmap& target, const HqStroke& stroke) {
    join_hq_batch(program, target);
    const int32_t width = target.width(), height = target.height();
    if (!hq_strokes.empty() && (width != hq_strokes_width || height != hq_strokes_height)) add_pending_strokes();
    if (hq.holds_coverage()) {
        hq.hq_add_contours(stroke_line(hq_shape, static_cast<int>(stroke.cap), stroke.x1, stroke.y1, stroke.x2,
                                       stroke.y2, stroke.width),
                           width, height);
        return;
    }
    hq_strokes_width = width;
    hq_strokes_height = height;
    hq_strokes.push_back(stroke);
}

void GfxContext::add_pending_strokes() {
    for (const HqStroke& s : hq_strokes) {
        hq.hq_add_contours(stroke_line(hq_stroke_shape, static_cast<int>(s.cap), s.x1, s.y1, s.x2, s.y2, s.width),
                           hq_strokes_width, hq_strokes_height);
    }
    hq_strokes.clear();
}

void GfxContext::flush_hq_batch() {
    if (!hq_strokes.empty()) {
        const HqKeptCoverage* kept = hq_batches.find(hq_strokes_width, hq_strokes_height, hq_strokes);
        if (kept && kept->replayable) {
            hq_strokes.clear();
            hq_composite_kept(*kept, hq_target, hq_color, hq_mode, hq_alpha);
            return;
        }
        HqKeptCoverage* keep = kept ? nullptr : hq_batches.keep(hq_strokes_width, hq_strokes_height, hq_strokes);
        add_pending_strokes();
        if (keep) hq.hq_keep(*keep);
    }
    hq.hq_flush(hq_target, hq_color, hq_mode, hq_alpha);
}

}  // namespace jsfx
