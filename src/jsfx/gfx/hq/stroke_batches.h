#pragma once
// Batches of line strokes, kept with the coverage they left. A script that
// draws the same lines frame after frame (the outlines of a display whose
// data has not moved) composites kept coverage instead of walking every
// stroke's edges again; only colour, opacity and what lies beneath may
// differ from one frame to the next. A batch is known by its bitmap size
// and its strokes' arguments, bit for bit, in order: the same arguments
// build the same edges, and the same edges from an empty accumulator leave
// the same cells.
#include <cstdint>
#include <span>
#include <vector>

#include "jsfx/gfx/hq/kept_coverage.h"

namespace jsfx {

// A line stroke as stroke_line takes it.
struct HqStroke {
    double cap, x1, y1, x2, y2, width;
};

class HqStrokeBatches {
public:
    // The coverage kept for this batch, or null.
    const HqKeptCoverage* find(int32_t width, int32_t height, std::span<const HqStroke> strokes);
    // Where to keep the coverage of a batch find() did not know; null when
    // the kept batches are at their limit. Valid until the next call.
    HqKeptCoverage* keep(int32_t width, int32_t height, std::span<const HqStroke> strokes);
    // Drops the batches no frame looked up or kept since the previous end.
    void end_frame();

    size_t batch_count() const { return live_; }

private:
    struct Batch {
        uint64_t hash = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool used = false;
        std::vector<HqStroke> strokes;
        HqKeptCoverage coverage;
    };
    static uint64_t hash_of(int32_t width, int32_t height, std::span<const HqStroke> strokes);
    static size_t bytes_of(const Batch& batch);
    static bool same(const Batch& batch, int32_t width, int32_t height, std::span<const HqStroke> strokes);
    // Rebuilds the table of places for batches 0..live_ - 1.
    void rebuild_table();
    void place(size_t index);

    // Batches 0..live_ - 1 are kept; those past them are dropped ones whose
    // storage serves the next batches kept.
    std::vector<Batch> batches_;
    size_t live_ = 0;
    // Open addressing by hash: 0 an empty place, else a batch's index + 1.
    std::vector<uint32_t> table_;
    // Bytes of the kept batches' strokes and coverage, against the limit.
    size_t kept_bytes_ = 0;
};

}  // namespace jsfx
