#pragma once
// The recording side of the draw-call cache. While a record runs, every
// drawing built-in hands its call to cache_record_call first; the call is
// kept as a DrawCall, feeds the record's hash and gets the pixel box it may
// draw into. A record that is not live skips the real drawing of most calls
// (text and image resizes still run, text into the one-pixel sink); anything
// the kept frame could not reproduce makes it go live, which replays every
// call recorded so far, so the bitmaps end up as if nothing had been skipped.
#include <string>
#include <vector>

#include "jsfx/gfx/cache/record.h"

namespace jsfx {

class GfxContext;
class Program;

// Whether the record may still be kept after it went live.
enum class Keepable { yes, no };

// Records one call while a record runs. True when the call is accounted for
// and the built-in must return at once without drawing. `text` is the
// string of a gfx_drawstr call, `points` the x, y pairs of a gfx_hq_area.
bool cache_record_call(GfxContext& gfx, Program& program, DrawKind kind, int argc, double* const* args,
                       const std::string* text = nullptr, const std::vector<double>* points = nullptr);

// Makes the running record draw for real from here on: replays what it has
// recorded. With Keepable::no its result will not be kept either.
void cache_go_live(GfxContext& gfx, Program& program, const char* reason, Keepable keepable);

// Gives the last text call its real box once it has drawn: from where it
// started to where it ended, at least a line down, widened by 4 pixels.
void cache_fix_text_box(GfxContext& gfx, const Program& program);

// A pixel read while a record runs. True when it was answered (r, g, b set)
// from the reads logged with the kept frame; otherwise the caller reads for
// real and logs the result with cache_note_pixel_read.
bool cache_read_pixel(GfxContext& gfx, Program& program, double& r, double& g, double& b);
void cache_note_pixel_read(GfxContext& gfx, double r, double g, double b);

// Draws one recorded call for real, in the drawing state it was made in.
// Runs with no record attached.
void cache_replay_call(GfxContext& gfx, Program& program, const DrawCall& call);

// The drawing state of the program and context, and putting it back.
GfxState snapshot_gfx_state(const GfxContext& gfx, const Program& program);
void restore_gfx_state(GfxContext& gfx, Program& program, const GfxState& state);

// The pixel box a call into the framebuffer may draw into (a text call's
// provisional box). Sets the record's rotated_blit for a rotated blit.
PixelBox call_box(GfxContext& gfx, CacheRecord& record, const DrawCall& call);

}  // namespace jsfx
