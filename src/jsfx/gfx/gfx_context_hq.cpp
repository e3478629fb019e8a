// The context's entry to the anti-aliased renderer: fills of one style merge
// into one pending batch, which is composited when the style changes or any
// other operation touches a bitmap (flush_hq).
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program.h"

namespace jsfx {

void GfxContext::hq_fill(Program& program, Bitmap* target, std::span<const HqContour> shape) {
    if (!target || !hq_shape_drawable(shape)) return;
    hq_fill_drawable(program, *target, shape);
}

void GfxContext::hq_fill_drawable(Program& program, Bitmap& target, std::span<const HqContour> shape) {
    const DrawStyle& style = cached_style(program, hq_style);
    // A NaN opacity never equals the batch's, so it never joins a batch.
    const bool same_style =
        &target == hq_target && style.colour == hq_color && style.opacity == hq_alpha && style.mode == hq_mode;
    if (hq.holds_coverage() && !same_style) hq.hq_flush(hq_target, hq_color, hq_mode, hq_alpha);
    touch_bitmap(&target, program);
    hq_target = &target;
    hq_color = style.colour;
    hq_alpha = style.opacity;
    hq_mode = style.mode;
    hq.hq_add_contours(shape, target.width(), target.height());
}

}  // namespace jsfx
