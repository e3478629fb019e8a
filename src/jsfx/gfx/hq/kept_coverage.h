#pragma once
// The anti-aliased renderer's pending coverage, kept as the flush would
// composite it: each touched cell with its row's running sum there, and
// the run of untouched pixels after it that takes the same sum. Composited
// again, with any colour, blend mode and opacity, it blends the same
// pixels as the shapes it was kept from, without their edges.
//
// Every pixel the flush blends lies in exactly one cell or run, so they
// may be blended in any order: the cells in one flat pass, several pixels
// at a time, and the runs after them.
// Cells and runs whose sum draws nothing (zero or NaN) are not kept.
#include <cstdint>
#include <span>
#include <vector>

namespace jsfx {

class Bitmap;

struct HqKeptCoverage {
    struct Cell {
        int32_t row = 0;
        int32_t x = 0;
        float sum = 0;
    };
    struct Run {
        int32_t row = 0;
        int32_t x = 0;
        int32_t length = 0;
        float sum = 0;
    };
    int32_t width = 0;
    int32_t height = 0;
    // False when the flush would blend some run as a dense word, which a
    // replay does not; such coverage is drawn from its shapes again.
    bool replayable = true;
    std::vector<Cell> cells;
    std::vector<Run> runs;

    void clear() {
        replayable = true;
        cells.clear();
        runs.clear();
    }
};

// Kept coverage wherever it lies.
struct HqCoverageView {
    int32_t width = 0;
    int32_t height = 0;
    bool replayable = true;
    std::span<const HqKeptCoverage::Cell> cells;
    std::span<const HqKeptCoverage::Run> runs;
};

// Composites kept coverage as HqAccumulator::hq_flush composites its own,
// and draws nothing where that flush would draw nothing.
void hq_composite_kept(const HqCoverageView& kept, Bitmap* bitmap, uint32_t colour, int32_t mode, float alpha);

}  // namespace jsfx
