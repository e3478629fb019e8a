#pragma once
// Coverage buffer of the anti-aliased renderer. Shapes are closed polygons;
// every edge adds the signed area it covers in each pixel into float cells
// (as differences along the row, so a row's running sum is the winding
// coverage of each pixel), and a flush composites the sum into one bitmap in
// one pass and clears the touched cells.
//
// Pixel (i, j) covers the square from (i, j) to (i + 1, j + 1). Coordinates
// may be any double: NaN makes a whole shape add nothing, infinities count
// as the largest finite values, and edges are cut to the bitmap in extended
// precision, so huge values neither overflow nor loop.
#include <cstdint>
#include <span>
#include <vector>

namespace jsfx {

class Bitmap;

struct HqPoint {
    double x = 0;
    double y = 0;
};

// A closed polygon (the last point joins the first), in either direction.
using HqContour = std::vector<HqPoint>;

// Contours filled together; a contour inside another running the opposite
// way cuts a hole.
using HqShape = std::vector<HqContour>;

// True when the shape has a contour and no NaN coordinate; anything else
// fills nothing.
bool hq_shape_drawable(std::span<const HqContour> shape);
inline bool hq_shape_drawable(const HqShape& shape) { return hq_shape_drawable(std::span<const HqContour>(shape)); }

class HqAccumulator {
public:
    // The accumulator holds coverage waiting for a flush.
    bool holds_coverage() const { return dirty_first <= dirty_last; }

    // Adds a shape for a bitmap of w by h pixels. A new size drops any
    // pending coverage and re-lays the buffer. All edges get one weight, the
    // sign of the shape's total area, so every fill adds positive coverage
    // and fills of one batch never cancel.
    void hq_add_contours(std::span<const HqContour> shape, int32_t w, int32_t h);
    void hq_add_contours(const HqShape& shape, int32_t w, int32_t h) {
        hq_add_contours(std::span<const HqContour>(shape), w, h);
    }

    // Adds one edge with the clipping of hq_add_contours and the given weight.
    void hq_add_edge(double x0, double y0, double x1, double y1, float weight);

    // The edge step: adds the coverage of one edge whose x both lie within
    // 0..width (they are clamped once more).
    void hq_edge_coverage(double x0, double y0, double x1, double y1, float weight);

    // Composites the pending coverage into the bitmap with the colour, blend
    // mode (0..5) and opacity of the batch, then clears it. A null bitmap,
    // one of another size than the coverage, or an opacity not above 0
    // (or NaN) drops the coverage without drawing.
    void hq_flush(Bitmap* bitmap, uint32_t colour, int32_t mode, float alpha);

    // Drops all coverage without drawing.
    void hq_clear();

    // Size of the bitmap the coverage belongs to.
    int32_t width = 0;
    int32_t height = 0;
    // Cells per row: width + 3 (the edge step writes two cells past the last column).
    int32_t stride = 0;
    // At least stride * height cells; only grows.
    std::vector<float> cells;
    // Per row: lowest and highest cell touched since the row was cleared;
    // span_end -1 marks a clean row.
    std::vector<int32_t> span_start;
    std::vector<int32_t> span_end;
    // Rows that hold coverage; clean while dirty_first > dirty_last.
    int32_t dirty_first = 0;
    int32_t dirty_last = -1;

private:
    // One bit per cell, set for every cell an edge wrote since the last
    // clear (words_per_row words per row). The flush visits only these:
    // between two of them a row's running sum stays the same, so a shape's
    // interior costs one run per row however wide it is, and only written
    // cells are cleared.
    std::vector<uint64_t> touched;
    int32_t words_per_row = 0;

    // Cuts an edge to the rows 0..height and splits it at x = 0 and
    // x = width, running the parts outside along those lines.
    void add_clipped_edge(double x0, double y0, double x1, double y1, float weight);
    void composite(Bitmap& bitmap, uint32_t colour, int32_t mode, float alpha);
};

}  // namespace jsfx
