// The end of a frame, defined with the cache's recording: a bracket the
// frame left open draws what it skipped and is dropped, so the next frame
// starts without a record; then the pending anti-aliased fill is composited,
// and stroke batches this frame did not draw are dropped.
#include "jsfx/gfx/cache/recording.h"
#include "jsfx/gfx/gfx_context.h"

namespace jsfx {

void GfxContext::end_frame() {
    if (cache.record && cache.record->program) {
        cache_go_live(*this, *cache.record->program, "frame ended inside a cache bracket", Keepable::no);
        cache.record.reset();
    }
    flush_hq();
    hq_batches.end_frame();
}

}  // namespace jsfx
