#pragma once
// The running record of the draw-call cache: the drawing calls made between
// a cache begin and its end, each kept as a compact DrawCall that can be
// replayed, with the side storage the calls' longer payloads live in, the
// hash of the whole sequence, and the pixel boxes the calls draw into.
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jsfx/gfx/cache/draw_call.h"
#include "jsfx/gfx/image/pixel_box.h"

namespace jsfx {

// One pixel read while recording: the record's hash just after the read
// and the colour read.
struct PixelRead {
    uint64_t hash = 0;
    double r = 0, g = 0, b = 0;
};

// FNV-1a, 64 bits: the record's hash starts at the offset basis and takes
// one 64-bit value per step.
inline constexpr uint64_t hash_basis = 0xcbf29ce484222325ull;
inline constexpr uint64_t hash_prime = 0x100000001b3ull;

inline uint64_t hash_step(uint64_t h, uint64_t v) { return (h ^ v) * hash_prime; }
inline uint64_t hash_step(uint64_t h, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return hash_step(h, bits);
}
inline uint64_t hash_step(uint64_t h, int64_t v) { return hash_step(h, static_cast<uint64_t>(v)); }

class Program;

// What the record's byte limit counts for each call besides its values and
// text: a fixed figure, so that the call at which a long record overflows
// does not move with the layout of DrawCall.
inline constexpr size_t call_charge = 176;

struct CacheRecord {
    int32_t cache_id = 0;
    // The program whose calls are recorded, so a frame that ends inside the
    // bracket can still draw them.
    Program* program = nullptr;
    // Calls draw as they come; otherwise they are recorded and most are
    // skipped, and drawing goes to the cache's one-pixel sink.
    bool live = false;
    // The result of this record may not be kept.
    bool uncacheable = false;
    // The framebuffer had had its first drawing of the frame at the begin.
    bool cleared_at_begin = false;
    // The record of a whole frame (see cache/frame_record.cpp), not of a
    // script's bracket. While it is not live it stores no calls: each one is
    // compared with call `matched` of the last frame's record.
    bool frame_record = false;
    size_t matched = 0;
    // gfx_clear when the record's first call into a framebuffer still
    // waiting for its clear came: the clear a replay of that call performs.
    bool clear_noted = false;
    double clear_at_first_drawing = 0;
    // The rectangles of the last end apply (rects), the pixels under them
    // are those under the kept frame (pixels_same), else pixels_under holds
    // them as they were at the begin.
    bool rects_known = false;
    bool pixels_same = false;
    std::vector<uint32_t> pixels_under;
    std::vector<PixelBox> rects;
    std::vector<PixelRead> reads;
    std::vector<DrawCall> calls;
    // Side storage of the calls: argument lists longer than a call holds
    // inline and the points of areas (values), the texts of strings (texts).
    std::vector<double> values;
    std::string texts;
    // The boxes of the calls that draw into the framebuffer, and for each
    // the index of its call.
    std::vector<PixelBox> boxes;
    std::vector<size_t> box_calls;
    // Index in boxes of the last text call's provisional box, -1 when none.
    int32_t text_box = -1;
    // Image slots drawn into or resized during the record.
    std::set<int32_t> drawn_images;
    // Image slots the record's blits read from.
    std::set<int32_t> blitted_images;
    bool rotated_blit = false;
    uint64_t hash = hash_basis;

    // Calls seen, also those no longer stored once the record overflowed.
    size_t call_count = 0;
    // Bytes held by calls and reads; past the cache's limit the record goes
    // live as uncacheable and stops storing (overflowed).
    size_t stored_bytes = 0;
    bool overflowed = false;

    // The call with its payloads.
    CallView view(const DrawCall& call) const {
        const std::span<const double> args =
            call.arg_count <= inline_call_args ? std::span<const double>(call.inline_args.data(), call.arg_count)
                                               : std::span<const double>(values.data() + call.args_at, call.arg_count);
        return {call, args, {values.data() + call.points.at, call.points.size},
                {texts.data() + call.text.at, call.text.size}};
    }
};

}  // namespace jsfx
