// The end of a frame, defined with the cache's recording: a frame's record
// draws unless the frame repeated the last one, and a script's bracket the
// frame left open draws what it skipped and is dropped; then the pending
// anti-aliased fill is composited, and stroke batches this frame did not
// draw are dropped.
#include "jsfx/gfx/cache/recording.h"
#include "jsfx/gfx/gfx_context.h"

namespace jsfx {

void GfxContext::end_frame() {
    frame_reused_ = false;
    if (cache.record && cache.record->frame_record) {
        end_frame_record();
    } else if (cache.record && cache.record->program) {
        cache_go_live(*this, *cache.record->program, "frame ended inside a cache bracket", Keepable::no);
        cache.record.reset();
    }
    flush_hq();
    // A repeated frame drew the batches of the frame it repeats.
    if (!frame_reused_) hq_batches.end_frame();
}

}  // namespace jsfx
