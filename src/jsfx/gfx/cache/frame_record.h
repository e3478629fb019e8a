#pragma once
// The record of a whole frame, the side of the cache's recording that
// cache_record_call and cache_go_live hand a frame's record to (see
// frame_record.cpp).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "jsfx/gfx/cache/draw_call.h"
#include "jsfx/gfx/hq/accumulator.h"

namespace jsfx {

class GfxContext;
class Program;

// One drawing call while a frame's record runs. True when the call matched
// the last frame's and the built-in must return at once without drawing.
bool frame_record_call(GfxContext& gfx, Program& program, const DrawCallType& type, std::span<double* const> args,
                       std::string_view text, std::span<const HqPoint> points);

// The last frame's calls from the running frame's position on, while the
// frame is compared with it and past its first call; else none. A built-in
// that makes many calls at once may compare them here, then report how
// many matched with frame_record_skip.
std::span<const DrawCall> frame_record_calls_ahead(const GfxContext& gfx);
void frame_record_skip(GfxContext& gfx, size_t count);

// Two values, and two drawing states, bit for bit.
inline bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
bool same_gfx_state(const GfxState& a, const GfxState& b);

// Ends the frame's record before the frame does, for something it cannot
// show exactly: what it skipped is drawn, and the frame is not one a later
// frame may repeat.
void frame_record_end_early(GfxContext& gfx, Program& program, const char* reason);

}  // namespace jsfx
