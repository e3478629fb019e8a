#pragma once
// Coverage buffer of the anti-aliased renderer: shapes add signed area into
// float cells, and a flush composites the sum into one bitmap in one pass.
#include <cstdint>
#include <vector>

namespace jsfx {

class Bitmap;

class HqAccumulator {
public:
    // The accumulator holds coverage waiting for a flush.
    bool holds_coverage() const { return dirty_first <= dirty_last; }

    // Composites the pending coverage into the bitmap with the colour, blend
    // mode and opacity of the batch, then clears it.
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
};

}  // namespace jsfx
