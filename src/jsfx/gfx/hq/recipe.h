#pragma once
// The fills of a pending anti-aliased batch as the numbers they are built
// from, in order: a line stroke as stroke_line's arguments, any other shape
// as its contours' points. Two batches with the same numbers, bit for bit,
// build the same edges, and the same edges from an empty accumulator leave
// the same coverage.
#include <cstdint>
#include <span>
#include <vector>

#include "jsfx/gfx/hq/accumulator.h"
#include "jsfx/gfx/hq/shapes.h"

namespace jsfx {

// A line stroke as stroke_line takes it.
struct HqStroke {
    double cap, x1, y1, x2, y2, width;
};

class HqRecipe {
public:
    bool empty() const { return items_.empty(); }
    // The size of the bitmap the fills are for.
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    std::span<const double> items() const { return items_; }

    // The first fill's bitmap size.
    void start(int32_t width, int32_t height) {
        width_ = width;
        height_ = height;
    }
    void add_stroke(const HqStroke& stroke);
    void add_shape(std::span<const HqContour> shape);
    // Builds each fill in turn into `buffer` and hands it to `add`.
    template <class Add>
    void build(HqShapeBuffer& buffer, Add&& add) const;
    void clear() { items_.clear(); }

private:
    static constexpr double stroke_item = 0;
    static constexpr double shape_item = 1;
    std::vector<double> items_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

template <class Add>
void HqRecipe::build(HqShapeBuffer& buffer, Add&& add) const {
    const double* at = items_.data();
    const double* const end = at + items_.size();
    while (at != end) {
        if (*at++ == stroke_item) {
            add(stroke_line(buffer, static_cast<int>(at[0]), at[1], at[2], at[3], at[4], at[5]));
            at += 6;
            continue;
        }
        buffer.clear();
        for (auto contours = static_cast<size_t>(*at++); contours > 0; --contours) {
            HqContour& contour = buffer.add_contour();
            contour.resize(static_cast<size_t>(*at++));
            for (HqPoint& p : contour) {
                p.x = at[0];
                p.y = at[1];
                at += 2;
            }
        }
        add(buffer.shape());
    }
}

}  // namespace jsfx
