// The context's entry to the anti-aliased renderer: fills of one style merge
// into one pending batch, which is composited when the style changes or any
// other operation touches a bitmap (flush_hq). A batch waits as its recipe,
// so that one drawn in an earlier frame composites its kept coverage.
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
    join_recipe(
        target.width(), target.height(), [&] { hq_recipe.add_shape(shape); }, [&] { return shape; });
}

void GfxContext::hq_stroke(Program& program, Bitmap& target, const HqStroke& stroke) {
    join_hq_batch(program, target);
    join_recipe(
        target.width(), target.height(), [&] { hq_recipe.add_stroke(stroke); },
        [&] {
            return stroke_line(hq_shape, static_cast<int>(stroke.cap), stroke.x1, stroke.y1, stroke.x2, stroke.y2,
                               stroke.width);
        });
}

// A fill for another bitmap size than the recipe's goes to hq after the
// recipe, where it drops what the batch holds, as a new size does.
template <class AddToRecipe, class Build>
void GfxContext::join_recipe(int32_t width, int32_t height, AddToRecipe&& add_to_recipe, Build&& build) {
    if (width < 1 || height < 1) return;  // a bitmap without pixels: nothing to cover
    if (!hq_recipe.empty() && (width != hq_recipe.width() || height != hq_recipe.height())) add_recipe();
    if (hq.holds_coverage()) {
        hq.hq_add_contours(build(), width, height);
        return;
    }
    if (hq_recipe.empty()) hq_recipe.start(width, height);
    add_to_recipe();
}

void GfxContext::add_recipe() {
    build_recipe();
    hq_recipe.clear();
}

void GfxContext::build_recipe() {
    hq_recipe.build(hq_recipe_shape, [this](std::span<const HqContour> shape) {
        hq.hq_add_contours(shape, hq_recipe.width(), hq_recipe.height());
    });
}

void GfxContext::flush_hq_batch() {
    if (!hq_recipe.empty()) {
        const std::optional<HqCoverageView> kept = hq_batches.find(hq_recipe);
        if (kept && kept->replayable) {
            hq_recipe.clear();
            hq_composite_kept(*kept, hq_target, hq_color, hq_mode, hq_alpha);
            return;
        }
        build_recipe();
        if (!kept) {
            hq.hq_keep(hq_kept_scratch);
            hq_batches.keep(hq_recipe, hq_kept_scratch);
        }
        hq_recipe.clear();
    }
    hq.hq_flush(hq_target, hq_color, hq_mode, hq_alpha);
}

}  // namespace jsfx
