#pragma once
// Cached drawing regions: gfx_cache_begin(id) and gfx_cache_end(id, x, y, w,
// h, ...) bracket drawing that a later frame may answer by copying back the
// pixels it produced last time.
//
// The first end of an id learns its rectangles; a later end whose drawing
// stayed inside them keeps the framebuffer there. When a later frame's
// bracket starts over the same background and makes the same calls (same
// record hash), its end restores the kept pixels instead of drawing. An id
// that draws three ends in a row is skipped for its next 30 begins. The
// cache runs only while the frame's gfx_hq flag is on and the cache is not
// turned off; JSFX_GFX_CACHE_TRACE traces every decision on standard error.
#include <cstdint>
#include <vector>

#include "jsfx/gfx/image/pixel_box.h"

namespace jsfx {

class Program;

// Begins ends that draw before an id is suspended, and begins it then skips.
inline constexpr int32_t cache_misses_before_suspend = 3;
inline constexpr int32_t cache_suspend_begins = 30;

// ([id]): starts recording; returns 1 when a record was started, else 0
// (no context, a record already running, the cache off, or the id suspended).
double gfx_cache_begin(Program& program, int argc, double* const* args);

// ([id, x, y, w, h, ...]): ends the record of the id with the rectangles of
// the complete groups of four. Returns 1 when kept pixels were restored.
double gfx_cache_end(Program& program, int argc, double* const* args);

// The rectangles of gfx_cache_end's arguments after the id: integer-aligned
// (x = 10.7, w = 5.9 covers columns 10 to 14), clipped to a width by height
// framebuffer, the empty ones dropped.
std::vector<PixelBox> cache_end_rects(int argc, double* const* args, int32_t width, int32_t height);

}  // namespace jsfx
