/*
 * Appends fills as tagged runs of doubles: a stroke as its tag and six numbers, a shape as its
 * tag, its contour count, then each contour's point count and x, y pairs. build() reads them back
 * in that order.
 */
#include "jsfx/gfx/hq/recipe.h"

namespace jsfx {

void HqRecipe::add_stroke(const HqStroke& s) {
    items_.insert(items_.end(), {stroke_item, s.cap, s.x1, s.y1, s.x2, s.y2, s.width});
}

void HqRecipe::add_shape(std::span<const HqContour> shape) {
    items_.push_back(shape_item);
    items_.push_back(static_cast<double>(shape.size()));
    for (const HqContour& contour : shape) {
        items_.push_back(static_cast<double>(contour.size()));
        for (const HqPoint& p : contour) {
            items_.push_back(p.x);
            items_.push_back(p.y);
        }
    }
}

}  // namespace jsfx
