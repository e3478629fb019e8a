#pragma once
// The recording side of the draw-call cache. While a record runs, every
// drawing built-in hands its call to cache_record_call first, with the row
// of its kind; the call is kept as a DrawCall, feeds the record's hash and
// gets the pixel box its row gives. A record that is not live skips the
// real drawing of the calls whose role allows it (text and image resizes
// still run, text into the one-pixel sink); anything the kept frame could
// not reproduce makes it go live, which replays every call recorded so far
// through the rows, so the bitmaps end up as if nothing had been skipped.
#include <span>
#include <string_view>

#include "jsfx/gfx/cache/record.h"
#include "jsfx/gfx/cache/record_calls.h"
#include "jsfx/gfx/hq/accumulator.h"

namespace jsfx {

class GfxContext;
class Program;

// Whether the record may still be kept after it went live.
enum class Keepable { yes, no };

// Records one call of the row's kind while a record runs. True when the
// call is accounted for and the built-in must return at once without
// drawing. `text` is the string of a text call, `points` those of an area.
bool cache_record_call(GfxContext& gfx, Program& program, const DrawCallType& type, int argc, double* const* args,
                       std::string_view text = {}, std::span<const HqPoint> points = {});

// Makes the running record draw for real from here on: replays what it has
// recorded. With Keepable::no its result will not be kept either.
void cache_go_live(GfxContext& gfx, Program& program, const char* reason, Keepable keepable);

// Gives the last text call its real box once it has drawn.
void cache_fix_text_box(GfxContext& gfx, const Program& program);

// A pixel read while a record runs. True when it was answered (r, g, b set)
// from the reads logged with the kept frame; otherwise the caller reads for
// real and logs the result with cache_note_pixel_read.
bool cache_read_pixel(GfxContext& gfx, Program& program, double& r, double& g, double& b);
void cache_note_pixel_read(GfxContext& gfx, double r, double g, double b);

// Draws all the record's calls for real, each in the drawing state it was
// made in. Runs with no record attached.
void cache_replay_record(GfxContext& gfx, Program& program, const CacheRecord& record);

}  // namespace jsfx
