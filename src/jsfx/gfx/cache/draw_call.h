#pragma once
// One recorded drawing call of the draw-call cache, and the row that tells
// the cache how to handle each kind of call.
//
// A DrawCall is compact: the row of its kind, the drawing state it was made
// in, and its arguments inline when they are few. Longer argument lists,
// the points of an area and the text of a string live in side storage of
// the record that holds the call, so recording a call allocates nothing
// once the record's lists have grown.
//
// Each kind of call has one DrawCallType row, defined next to the built-in
// that makes the call: its number in the record's hash, what the call does
// to bitmaps, the pixel box it may draw into and how it is drawn again. The
// cache reaches a row only through the calls it recorded, so it never
// includes a built-in. A new kind of call needs its number below, its row,
// and its built-in handing that row to cache_record_call.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "jsfx/gfx/image/pixel_box.h"

namespace jsfx {

class GfxContext;
class Program;

// The number each kind of call stands for in the record's hash.
enum class DrawKind : uint32_t {
    rect = 0,
    line = 1,
    lineto = 2,
    circle = 3,
    arc = 4,
    triangle = 5,
    roundrect = 6,
    gradrect = 7,
    drawstr = 8,
    drawnumber = 9,
    blit = 10,
    setimgdim = 11,
    hq_line = 12,
    hq_arc = 13,
    hq_rrect = 14,
    hq_disc = 15,
    hq_area = 16,
    getpixel = 17,
};

// What a kind of call does to bitmaps, which decides how a record that is
// not live treats it.
enum class CallRole : uint8_t {
    // Draws into the bitmap gfx_dest names; skipped.
    draws,
    // Draws text into the bitmap gfx_dest names and moves the pen past it;
    // runs (into the sink), and its box is known once it has drawn.
    draws_text,
    // Draws into the bitmap gfx_dest names from the bitmap its first
    // argument names; skipped. The source's drawing count and size join the
    // hash.
    copies_bitmap,
    // Resizes the image slot its first argument names; runs; has no box.
    sizes_image,
    // Reads the pixel at the pen; recorded by cache_read_pixel.
    reads_pixel,
};

// The program's drawing state when a call came; a replay puts it back.
struct GfxState {
    double r = 0, g = 0, b = 0, a = 0, a2 = 0, mode = 0, dest = 0, x = 0, y = 0, texth = 0;
    int32_t font_index = -1;
};

struct DrawCallType;

// A stretch of a record's side storage.
struct StoredRange {
    uint32_t at = 0, size = 0;
};

// Arguments a call holds inline; a call with more keeps them all in side storage.
inline constexpr size_t inline_call_args = 8;

struct DrawCall {
    const DrawCallType* type = nullptr;
    GfxState state;
    uint32_t arg_count = 0;
    // Where the arguments lie in the record's values, when there are more
    // than inline_call_args.
    uint32_t args_at = 0;
    // The x, y pairs of an area, in the record's values.
    StoredRange points;
    // The text of a string, in the record's texts.
    StoredRange text;
    std::array<double, inline_call_args> inline_args{};
};

// A recorded call with its arguments, points and text found in the record.
struct CallView {
    const DrawCall& call;
    std::span<const double> args;
    std::span<const double> points;
    std::string_view text;

    // An absent argument counts as 0.
    double arg(size_t i) const { return i < args.size() ? args[i] : 0; }
    const GfxState& state() const { return call.state; }
};

// What a call's box is made from; (end_x, end_y) is the pen once a text
// call has drawn.
struct BoxInput {
    const GfxContext& gfx;
    const CallView& call;
    double end_x = 0, end_y = 0;
};

struct DrawCallType {
    DrawKind kind;
    CallRole role;
    // The pixel box a call into the framebuffer may draw into; none for a
    // call no box can stand for (a rotated blit), which leaves the record
    // unfit to keep. A text call's box is asked for once it has drawn. Null
    // for the roles without a box.
    std::optional<PixelBox> (*box)(const BoxInput&);
    // Draws the call again, in its recorded state, with no record attached.
    void (*replay)(GfxContext&, Program&, const CallView&);
    // What a skipped call still does (gfx_lineto moves the pen); may be null.
    void (*when_skipped)(Program&, const CallView&) = nullptr;
};

// Copies of recorded arguments with pointers to them, the way a built-in
// takes its arguments. Short lists stay on the stack.
class ReplayArgs {
public:
    explicit ReplayArgs(std::span<const double> values) : count_(static_cast<int>(values.size())) {
        if (values.size() <= local_count) {
            for (size_t i = 0; i < values.size(); ++i) {
                local_values_[i] = values[i];
                local_pointers_[i] = &local_values_[i];
            }
            pointers_ = local_pointers_.data();
            return;
        }
        heap_values_.assign(values.begin(), values.end());
        heap_pointers_.reserve(values.size());
        for (double& v : heap_values_) heap_pointers_.push_back(&v);
        pointers_ = heap_pointers_.data();
    }
    ReplayArgs(const ReplayArgs&) = delete;
    ReplayArgs& operator=(const ReplayArgs&) = delete;

    int count() const { return count_; }
    double* const* pointers() const { return pointers_; }

private:
    static constexpr size_t local_count = 16;
    int count_;
    double* const* pointers_ = nullptr;
    std::array<double, local_count> local_values_;
    std::array<double*, local_count> local_pointers_;
    std::vector<double> heap_values_;
    std::vector<double*> heap_pointers_;
};

using ArgcBuiltin = double (*)(Program&, int, double* const*);

// The replay of a built-in that takes an argument count: the built-in again,
// with copies of the recorded arguments.
template <ArgcBuiltin builtin>
void replay_builtin(GfxContext&, Program& program, const CallView& call) {
    const ReplayArgs args(call.args);
    builtin(program, args.count(), args.pointers());
}

}  // namespace jsfx
