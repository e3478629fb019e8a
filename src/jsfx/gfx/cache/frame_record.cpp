// A frame's record.
//
// A frame the view expects to repeat the last one is compared with the last
// frame recorded whole, call by call, instead of being drawn: same row,
// arguments, text, points and drawing state, bit for bit. When every call
// matched, and that frame's picture came from its calls alone (its first
// drawing cleared the framebuffer or overwrote every pixel) and nothing
// drew into the framebuffer since, the framebuffer already holds this
// frame's picture: nothing is drawn, and there is nothing new for the view
// to look for. At the first call that differs, the calls matched so far are
// drawn, and the frame goes on drawing as it comes while its calls are
// stored, to be the one the next frame is compared with. A frame with no
// record to compare with is stored the same way from its start.
//
// Whatever a frame's record could not show exactly ends it early (a pixel
// read, a blit, drawing into an image, a font defined, a script's own cache
// bracket); that frame is not one a later frame may repeat.
#include "jsfx/gfx/cache/frame_record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "jsfx/gfx/cache/record_calls.h"
#include "jsfx/gfx/gfx_context.h"

namespace jsfx {

namespace {

// Whether the call is the recorded one, bit for bit.
bool same_call(const CacheRecord& last, const DrawCall& kept, const DrawCallType& type, std::span<double* const> args,
               std::string_view text, std::span<const HqPoint> points, const GfxState& state) {
    if (kept.type != &type || kept.arg_count != args.size() || kept.points.size != 2 * points.size() ||
        kept.text.size != text.size()) {
        return false;
    }
    const CallView view = last.view(kept);
    for (size_t i = 0; i < args.size(); ++i) {
        if (!same_bits(view.args[i], *args[i])) return false;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        if (!same_bits(view.points[2 * i], points[i].x) || !same_bits(view.points[2 * i + 1], points[i].y)) return false;
    }
    return view.text == text && same_gfx_state(kept.state, state);
}

// Calls whose work a repeated frame would still have to do (images drawn
// into or resized), or whose result the record does not follow (blits).
bool beyond_frame_record(const DrawCallType& type, const Program& program) {
    return type.role == CallRole::sizes_image || type.role == CallRole::copies_bitmap ||
           !draws_into_framebuffer(program.gfx_dest);
}

// Draws the first `count` calls of the last frame, which this frame made
// too, with no record attached.
void draw_matched(GfxContext& gfx, Program& program, const CacheRecord& last, size_t count) {
    const GfxState saved = snapshot_gfx_state(gfx, program);
    const double clear = program.gfx_clear;
    if (last.clear_noted) program.gfx_clear = last.clear_at_first_drawing;
    for (size_t i = 0; i < count; ++i) cache_replay_call(gfx, program, last, last.calls[i]);
    program.gfx_clear = clear;
    restore_gfx_state(gfx, program, saved);
}

// Cuts the record back to its first `count` calls and their payloads.
void keep_first_calls(CacheRecord& record, size_t count) {
    size_t values_end = 0, texts_end = 0, bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        const DrawCall& c = record.calls[i];
        if (c.arg_count > inline_call_args) values_end = std::max<size_t>(values_end, c.args_at + c.arg_count);
        if (c.points.size > 0) values_end = std::max<size_t>(values_end, c.points.at + c.points.size);
        if (c.text.size > 0) texts_end = std::max<size_t>(texts_end, c.text.at + c.text.size);
        bytes += charge_of(c.arg_count, c.points.size / 2, c.text.size);
    }
    record.calls.resize(count);
    record.values.resize(values_end);
    record.texts.resize(texts_end);
    record.stored_bytes = bytes;
}

// Draws the first `count` calls of the last frame's record, which this
// frame made too, and cuts the record back to them: it now holds this
// frame's calls so far.
void take_matched(GfxContext& gfx, Program& program, CacheRecord& last, size_t count) {
    draw_matched(gfx, program, last, count);
    keep_first_calls(last, count);
    // Unless a matched call performed the frame's clear, a later call does.
    if (!gfx.framebuffer_cleared) last.clear_noted = false;
}

// The matched calls are drawn, and the frame's record becomes the last
// frame's first calls, stored, to which the frame's own are added.
void diverge(GfxContext& gfx, Program& program) {
    DrawCache& cache = gfx.cache;
    std::unique_ptr<CacheRecord> running = std::move(cache.record);
    std::unique_ptr<CacheRecord> record = std::move(cache.last_frame.record);
    cache.last_frame.valid = false;
    take_matched(gfx, program, *record, running->matched);
    record->program = &program;
    record->live = true;
    cache.recycle_record(std::move(running));
    cache.record = std::move(record);
}

// Stores a call the frame draws as it comes.
void store(GfxContext& gfx, Program& program, const DrawCallType& type, std::span<double* const> args,
           std::string_view text, std::span<const HqPoint> points) {
    CacheRecord& record = *gfx.cache.record;
    const size_t charge = charge_of(args.size(), points.size(), text.size());
    if (record.stored_bytes + charge > max_record_bytes) {
        frame_record_end_early(gfx, program, "too much drawing to record");
        return;
    }
    if (!gfx.framebuffer_cleared && !record.clear_noted) {
        // This call performs the frame's clear, with gfx_clear as it is now.
        record.clear_noted = true;
        record.clear_at_first_drawing = program.gfx_clear;
    }
    store_call(record, type, args, text, points, snapshot_gfx_state(gfx, program));
    record.stored_bytes += charge;
}

}  // namespace

bool same_gfx_state(const GfxState& a, const GfxState& b) {
    // The ten doubles lie first, without padding: equal bytes, equal bits.
    static_assert(offsetof(GfxState, font_index) == 10 * sizeof(double));
    return std::memcmp(&a, &b, offsetof(GfxState, font_index)) == 0 && a.font_index == b.font_index;
}

std::span<const DrawCall> frame_record_calls_ahead(const GfxContext& gfx) {
    const CacheRecord* running = gfx.cache.record.get();
    if (!running || !running->frame_record || running->live || running->matched == 0) return {};
    return std::span<const DrawCall>(gfx.cache.last_frame.record->calls).subspan(running->matched);
}

void frame_record_skip(GfxContext& gfx, size_t count) { gfx.cache.record->matched += count; }

bool frame_record_call(GfxContext& gfx, Program& program, const DrawCallType& type, std::span<double* const> args,
                       std::string_view text, std::span<const HqPoint> points) {
    if (beyond_frame_record(type, program)) {
        frame_record_end_early(gfx, program, "a call beyond the frame's record");
        return false;
    }
    CacheRecord& running = *gfx.cache.record;
    if (running.live) {
        store(gfx, program, type, args, text, points);
        return false;
    }
    const CacheRecord& last = *gfx.cache.last_frame.record;
    const size_t index = running.matched;
    // Every call of a frame's record draws into the framebuffer, so its
    // first call performs the frame's clear.
    const bool same_clear = index > 0 || (last.clear_noted && same_bits(program.gfx_clear, last.clear_at_first_drawing));
    if (index < last.calls.size() && same_clear &&
        same_call(last, last.calls[index], type, args, text, points, snapshot_gfx_state(gfx, program))) {
        ++running.matched;
        if (type.role != CallRole::draws) return false;  // text runs, into the sink
        if (type.when_skipped) type.when_skipped(program, last.view(last.calls[index]));
        return true;
    }
    if (DrawCache::trace_on()) DrawCache::trace("frame: call %zu differs from the last frame's\n", index);
    diverge(gfx, program);
    store(gfx, program, type, args, text, points);
    return false;
}

void frame_record_end_early(GfxContext& gfx, Program& program, const char* reason) {
    DrawCache& cache = gfx.cache;
    std::unique_ptr<CacheRecord> running = std::move(cache.record);
    if (!running) return;
    if (DrawCache::trace_on()) DrawCache::trace("frame: not recorded (%s)\n", reason);
    if (!running->live) draw_matched(gfx, program, *cache.last_frame.record, running->matched);
    cache.last_frame.valid = false;
    cache.recycle_record(std::move(running));
}

void GfxContext::start_frame_record(Program& program) {
    const RecordedFrame& last = cache.last_frame;
    // A frame is compared with the last one only when it starts on that
    // frame's picture: same size, not resized since, nothing drawn since,
    // and the same fonts.
    const bool comparable = last.valid && last.record && !framebuffer_cleared && last.width == framebuffer.width() &&
                            last.height == framebuffer.height() &&
                            last.framebuffer_draws == cache.drawing_count(&framebuffer) &&
                            last.font_generation == cache.font_generation;
    std::unique_ptr<CacheRecord> record = cache.fresh_record();
    record->frame_record = true;
    record->program = &program;
    record->live = !comparable;
    cache.record = std::move(record);
}

void GfxContext::end_frame_record() {
    std::unique_ptr<CacheRecord> record = std::move(cache.record);
    RecordedFrame& last = cache.last_frame;
    const bool tracing = DrawCache::trace_on();
    if (!record->live && record->matched == last.record->calls.size()) {
        frame_reused_ = true;
        if (tracing) DrawCache::trace("frame: repeated (%zu calls)\n", record->matched);
        cache.recycle_record(std::move(record));
        return;
    }
    if (!record->live) {
        // The frame made the last one's first calls and no more.
        take_matched(*this, *record->program, *last.record, record->matched);
        cache.recycle_record(std::move(record));
    } else {
        cache.recycle_record(std::move(last.record));
        last.record = std::move(record);
    }
    flush_hq();
    last.valid = frame_from_scratch_;
    last.width = framebuffer.width();
    last.height = framebuffer.height();
    last.framebuffer_draws = cache.drawing_count(&framebuffer);
    last.font_generation = cache.font_generation;
    if (tracing) DrawCache::trace("frame: drawn (%zu calls)\n", last.record->calls.size());
}

}  // namespace jsfx
