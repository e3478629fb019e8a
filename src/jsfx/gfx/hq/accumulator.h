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
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace jsfx {

class Bitmap;
struct HqKeptCoverage;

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

    // Keeps the pending coverage, as the flush would composite it, in
    // `kept` (whose storage is reused).
    void hq_keep(HqKeptCoverage& kept) const;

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
    // clear (words_per_row words per row, and one spare word at the end).
    // The flush visits only these: between two of them a row's running sum
    // stays the same, so a shape's interior costs one run per row however
    // wide it is, and only written cells are cleared. Two edges walked
    // together may also mark the few cells between them, which hold 0.
    std::vector<uint64_t> touched;
    int32_t words_per_row = 0;
    // One bit per row, set for the rows an edge walk added to (a few clean
    // rows between two contours may be set too). The flush and the clear
    // visit these rather than every row of the dirty range: fills far apart
    // in one batch (the two outlines of a curve) leave many clean rows
    // between them.
    std::vector<uint64_t> dirty_rows;
    // Visits each row whose dirty bit is set, in ascending order, and
    // clears the bits.
    template <class Visit>
    void for_dirty_rows(Visit&& visit);

    // One edge's walk down the rows r0..r1 - 1 it crosses.
    struct EdgeWalk {
        double x = 0;         // where the edge enters the next row it adds to
        double slope = 0;     // x per unit of y
        double weight = 0;    // the shape's weight, negated for an edge running up
        double dy_first = 0;  // the edge's height within row r0
        double dy_last = 0;   // and within row r1 - 1
        int32_t r0 = 0;
        int32_t r1 = 0;

        // The edge's height within row r (r0 <= r < r1).
        double height_in(int32_t r) const { return r == r0 ? dy_first : r == r1 - 1 ? dy_last : 1.0; }
    };
    // The edges of the shape being added, walked row by row together.
    std::vector<EdgeWalk> walks;

    // Cuts an edge to the rows 0..height and splits it at x = 0 and
    // x = width, running the parts outside along those lines; each part
    // goes to add_part.
    template <class AddPart>
    void clip_edge(double x0, double y0, double x1, double y1, float weight, AddPart&& add_part);
    // The walk of one edge part, false when it adds to no row.
    bool start_walk(double x0, double y0, double x1, double y1, float weight, EdgeWalk& walk) const;
    // Adds the edge's coverage in row r (r0 <= r < r1) and moves it to the next row.
    void step_row(EdgeWalk& walk, int32_t r, float* row, uint64_t* row_bits);
    // Asks for the cells a small shape will add to while its edges are
    // still being set up, so that their rows' misses overlap.
    void fetch_rows_ahead(std::span<const HqContour> shape) const;
    // Every row of `walks`, each row's edges in the shape's order; the two
    // edges that cross the most rows (walks a and b, a first) are worked out
    // together.
    void walk_together();
    // Rows r to end - 1 of `walks`.
    void walk_rows(int32_t r, int32_t end);
    // Row r of walks a and b (a first), worked out together.
    void step_two(EdgeWalk& a, EdgeWalk& b, int32_t r, float* row, uint64_t* row_bits);
    // Rows r to end - 1, where walks a and b alone add and both cross them whole.
    void step_pair(EdgeWalk& a, EdgeWalk& b, int32_t r, int32_t end);
    // Widens row r's span to take in cells first..last.
    void widen_span(int32_t r, int32_t first, int32_t last) {
        widen_span(span_start.data(), span_end.data(), r, first, last);
    }
    // (Without branches: rows turn from clean to dirty in no order a
    // branch could learn. A clean row's end, -1, is below any cell.)
    static void widen_span(int32_t* starts, int32_t* ends, int32_t r, int32_t first, int32_t last) {
        const int32_t start = starts[r], end = ends[r];
        starts[r] = end < 0 ? first : std::min(start, first);
        ends[r] = std::max(end, last);
    }
    // Widens the dirty range to take in rows r0..r1 - 1.
    void mark_dirty(int32_t r0, int32_t r1);
    void composite(Bitmap& bitmap, uint32_t colour, int32_t mode, float alpha);
};

}  // namespace jsfx
