#pragma once
// The anti-aliased renderer's pending coverage, kept as the flush would
// composite it: per row, the running sum of its coverage at every touched
// cell. Composited again, with any colour, blend mode and opacity, it
// blends the same pixels as the shapes it was kept from, without their
// edges.
#include <cstdint>
#include <span>
#include <vector>

namespace jsfx {

class Bitmap;

struct HqKeptCoverage {
    struct Row {
        int32_t row = 0;
        int32_t first = 0;  // the pixel a row's composite starts at
        int32_t end = 0;    // one past the last pixel it may blend
        uint32_t first_sum = 0;
        uint32_t sum_count = 0;
    };
    struct Sum {
        int32_t x = 0;
        float sum = 0;
    };
    int32_t width = 0;
    int32_t height = 0;
    // False when the flush would blend some run as a dense word, which a
    // replay does not; such coverage is drawn from its shapes again.
    bool replayable = true;
    // The rows that hold coverage, in ascending order.
    std::vector<Row> rows;
    std::vector<Sum> sums;

    void clear() {
        replayable = true;
        rows.clear();
        sums.clear();
    }
};

// Kept coverage wherever it lies: the rows' first_sum count from the
// first of `sums`.
struct HqCoverageView {
    int32_t width = 0;
    int32_t height = 0;
    bool replayable = true;
    std::span<const HqKeptCoverage::Row> rows;
    std::span<const HqKeptCoverage::Sum> sums;
};

// Composites kept coverage as HqAccumulator::hq_flush composites its own,
// and draws nothing where that flush would draw nothing.
void hq_composite_kept(const HqCoverageView& kept, Bitmap* bitmap, uint32_t colour, int32_t mode, float alpha);

}  // namespace jsfx
