#pragma once
// Anti-aliased batches of recent frames, kept with the coverage they left.
// A script that draws the same shapes frame after frame (a display's
// outlines while its data stands still, the frames of its controls)
// composites kept coverage instead of walking every edge again; colour,
// opacity and what lies beneath may differ from one frame to the next. A
// batch is known by its recipe: its bitmap size and its fills' numbers.
#include <cstdint>
#include <span>
#include <vector>

#include "jsfx/gfx/hq/kept_coverage.h"
#include "jsfx/gfx/hq/recipe.h"

namespace jsfx {

class HqKeptBatches {
public:
    // The coverage kept for this batch, or null.
    const HqKeptCoverage* find(const HqRecipe& recipe);
    // Where to keep the coverage of a batch find() did not know; null when
    // the kept batches are at their limit. Valid until the next call.
    HqKeptCoverage* keep(const HqRecipe& recipe);
    // Drops the batches no frame looked up or kept since the previous end.
    void end_frame();

    size_t batch_count() const { return live_; }

private:
    struct Batch {
        uint64_t hash = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool used = false;
        std::vector<double> items;
        HqKeptCoverage coverage;
    };
    static uint64_t hash_of(const HqRecipe& recipe);
    static size_t bytes_of(const Batch& batch);
    static bool same(const Batch& batch, const HqRecipe& recipe);
    // Rebuilds the table of places for batches 0..live_ - 1.
    void rebuild_table();
    void place(size_t index);

    // Batches 0..live_ - 1 are kept; those past them are dropped ones whose
    // storage serves the next batches kept.
    std::vector<Batch> batches_;
    size_t live_ = 0;
    // Open addressing by hash: 0 an empty place, else a batch's index + 1.
    std::vector<uint32_t> table_;
    // Bytes of the kept batches' recipes and coverage, against the limit.
    size_t kept_bytes_ = 0;
};

}  // namespace jsfx
