#pragma once
// Anti-aliased batches of recent frames, kept with the coverage they left.
// A script that draws the same shapes frame after frame (a display's
// outlines while its data stands still, the frames of its controls)
// composites kept coverage instead of walking every edge again; colour,
// opacity and what lies beneath may differ from one frame to the next. A
// batch is known by its recipe: its bitmap size and its fills' numbers.
//
// The recipes and coverage of all batches lie in three long arrays, in the
// order the last frame drew the batches, so that a frame reads them from
// end to end rather than from as many places as it draws batches.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "jsfx/gfx/hq/kept_coverage.h"
#include "jsfx/gfx/hq/recipe.h"

namespace jsfx {

class HqKeptBatches {
public:
    // The coverage kept for this batch, if any.
    std::optional<HqCoverageView> find(const HqRecipe& recipe);
    // Keeps the coverage of a batch find() did not know, unless the kept
    // batches are at their limit.
    void keep(const HqRecipe& recipe, const HqKeptCoverage& coverage);
    // Drops the batches no frame looked up or kept since the previous end.
    void end_frame();

    size_t batch_count() const { return batches_.size(); }
    // Bytes the store holds, dropped batches included, and those of the live ones.
    size_t stored_bytes() const { return store_.bytes(); }
    size_t live_bytes() const { return live_bytes_; }

private:
    struct Batch {
        uint64_t hash = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool replayable = true;
        // When the last frame looked the batch up or kept it: 0 not yet in
        // this frame, else the order of its first use.
        uint32_t used = 0;
        size_t first_item = 0, item_count = 0;
        size_t first_cell = 0, cell_count = 0;
        size_t first_run = 0, run_count = 0;
    };
    struct Store {
        std::vector<double> items;
        std::vector<HqKeptCoverage::Cell> cells;
        std::vector<HqKeptCoverage::Run> runs;
        size_t bytes() const;
        void clear();
    };
    static size_t bytes_of(size_t items, size_t cells, size_t runs);
    static uint64_t hash_of(const HqRecipe& recipe);
    // Marks batch `index` used and gives its coverage.
    HqCoverageView found(size_t index);
    bool same(const Batch& batch, const HqRecipe& recipe) const;
    // Copies the live batches into the spare store in the order of their
    // use, which then becomes the store.
    void compact();
    // Rebuilds the table of places for all batches.
    void rebuild_table();
    void place(size_t index);

    std::vector<Batch> batches_;
    Store store_;
    // Storage for compact(), kept so that it allocates nothing.
    Store spare_;
    // Open addressing by hash: 0 an empty place, else a batch's index + 1.
    std::vector<uint32_t> table_;
    // Uses in this frame so far.
    uint32_t uses_ = 0;
    // The batch after the one last found or kept, which find() tries first.
    size_t next_ = 0;
    // Bytes of the live batches in the store, against the limit.
    size_t live_bytes_ = 0;
};

}  // namespace jsfx
