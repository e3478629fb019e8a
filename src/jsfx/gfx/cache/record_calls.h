#pragma once
// What every kind of record does with its calls: stores them with their
// payloads, takes and puts back the drawing state they were made in, and
// draws them again.
#include <cstddef>
#include <span>
#include <string_view>

#include "jsfx/gfx/cache/record.h"
#include "jsfx/gfx/hq/accumulator.h"

namespace jsfx {

class GfxContext;
class Program;

// gfx_dest names the framebuffer.
inline bool draws_into_framebuffer(double dest) { return dest > -2 && dest < 0; }

// What a record's byte limit counts for a call with these payloads.
inline size_t charge_of(size_t arg_count, size_t point_count, size_t text_size) {
    return call_charge + (arg_count + 2 * point_count) * sizeof(double) + text_size;
}

// Appends the call to the record, its longer payloads to the side storage.
const DrawCall& store_call(CacheRecord& record, const DrawCallType& type, std::span<double* const> args,
                           std::string_view text, std::span<const HqPoint> points, const GfxState& state);

// The drawing state of the program and context, and putting it back.
GfxState snapshot_gfx_state(const GfxContext& gfx, const Program& program);
void restore_gfx_state(GfxContext& gfx, Program& program, const GfxState& state);

// Draws one call of the record for real, in the drawing state it was made
// in. Runs with no record attached.
void cache_replay_call(GfxContext& gfx, Program& program, const CacheRecord& record, const DrawCall& call);

}  // namespace jsfx
