/*
 * Records a script's cache bracket call by call, or hands each call to the frame's record when a
 * whole frame is being recorded. Each call is stored and folded into the record's running hash,
 * along with its drawing state, the font generation, and the pixels or draw counts of the images
 * it depends on. A call into the framebuffer also gets a pixel box. While the record is not live,
 * calls that draw or blit are skipped. cache_go_live draws everything stored so far and lets later
 * calls draw as they come.
 */
#include "jsfx/gfx/cache/recording.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "jsfx/convert.h"
#include "jsfx/gfx/cache/frame_record.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

// The read marker that opens the hash of a pixel read: the bits of -1.0.
constexpr uint64_t pixel_read_marker = 0xbff0000000000000ull;

// Replaying a read draws nothing; it only composites the pending fill, as the read itself did.
void replay_pixel_read(GfxContext& gfx, Program& program, const CallView&) {
    // A read composites the pending fill only when it has a bitmap to read.
    if (gfx.dest_bitmap(program, false)) gfx.flush_hq();
}

constexpr DrawCallType pixel_read_call{DrawKind::getpixel, CallRole::reads_pixel, nullptr, replay_pixel_read};

// The argument count and text length are hashed alongside the values, so the variable-length parts
// of consecutive calls cannot run together. The font generation makes the same call hash
// differently after fonts change.
void hash_call(CacheRecord& record, const CallView& c, uint64_t font_generation) {
    uint64_t h = record.hash;
    h = hash_step(h, static_cast<uint64_t>(c.call.type->kind));
    h = hash_step(h, static_cast<int64_t>(c.args.size()));
    for (const double v : c.args) h = hash_step(h, v);
    for (const char byte : c.text) h = hash_step(h, uint64_t{static_cast<uint8_t>(byte)});
    h = hash_step(h, static_cast<int64_t>(c.text.size()));
    for (const double v : c.points) h = hash_step(h, v);
    const GfxState& s = c.state();
    for (const double v : {s.r, s.g, s.b, s.a, s.a2, s.mode, s.dest, s.x, s.y, s.texth}) h = hash_step(h, v);
    h = hash_step(h, int64_t{s.font_index});
    h = hash_step(h, font_generation);
    record.hash = h;
}

// The two extra steps of a blit's hash: how often its source was drawn into
// (0 when that happened in this record) and its size.
void hash_blit_source(GfxContext& gfx, CacheRecord& record, double source_number) {
    // A source drawn into earlier in this record already had its pixels hashed by
    // note_drawn_image, so it adds 0 here. A missing source adds 0 and no size step.
    const Bitmap* source = gfx.bitmap_named(source_number);
    const bool drawn_here = record.drawn_images.count(saturate_to_int32(source_number)) != 0;
    const uint64_t count = drawn_here || !source ? 0 : gfx.cache.drawing_count(source);
    record.hash = hash_step(record.hash, count);
    if (source) {
        // Width goes in the high 32 bits and height in the low: 640 by 480 gives
        // 0x00000280000001E0.
        const uint64_t size = (static_cast<uint64_t>(static_cast<uint32_t>(source->width())) << 32) |
                              static_cast<uint32_t>(source->height());
        record.hash = hash_step(record.hash, size);
    }
}

// The hash step of a bitmap's size and pixels, two pixels a step.
uint64_t content_hash(uint64_t h, const Bitmap& bitmap) {
    const int32_t w = bitmap.width(), rows = bitmap.height();
    h = hash_step(h, (static_cast<uint64_t>(static_cast<uint32_t>(w)) << 32) | static_cast<uint32_t>(rows));
    for (int32_t y = 0; y < rows; ++y) {
        const uint32_t* row = bitmap.row(y);
        int32_t x = 0;
        // Each step takes two pixels, the right one in the high half. With a width of 5, the steps
        // take pixels 0 and 1, then 2 and 3, then pixel 4 alone.
        for (; x + 1 < w; x += 2) h = hash_step(h, (static_cast<uint64_t>(row[x + 1]) << 32) | row[x]);
        if (x < w) h = hash_step(h, uint64_t{row[x]});
    }
    return h;
}

// An image slot the record draws into or resizes. The first time, the
// image's pixels join the hash: what the record's calls leave in an image
// depends on what was there before, and a blit of it or a read from it no
// longer hashes the image's draw count.
void note_drawn_image(GfxContext& gfx, CacheRecord& record, int32_t slot) {
    // insert reports whether the slot is new, so an image's pixels join the hash only once per
    // record.
    if (!record.drawn_images.insert(slot).second) return;
    const Bitmap* image = slot >= 0 && slot < GfxContext::image_count ? gfx.images[slot].get() : nullptr;
    record.hash = image ? content_hash(record.hash, *image) : hash_step(record.hash, uint64_t{0});
}

// Past the byte limit a record goes live, may not be kept, and stops storing.
void overflow(GfxContext& gfx, Program& program) {
    // Going live replays the stored calls, so they can be dropped only afterwards; assigning empty
    // containers releases their storage.
    cache_go_live(gfx, program, "too much drawing to record", Keepable::no);
    CacheRecord& record = *gfx.cache.record;
    record.overflowed = true;
    record.calls = {};
    record.values = {};
    record.texts = {};
    record.boxes = {};
    record.box_calls = {};
    record.reads = {};
    record.text_box = -1;
    record.stored_bytes = 0;
}

// The box of a call into the framebuffer; a text call gets a provisional
// one, fixed once it has drawn.
PixelBox framebuffer_box(const GfxContext& gfx, CacheRecord& record, const CallView& c) {
    const GfxState& s = c.state();
    // Where a text call ends is known only after it draws, so a zero-size box at its start point
    // is stored, and its index is kept in text_box for cache_fix_text_box.
    if (c.call.type->role == CallRole::draws_text) {
        record.text_box = static_cast<int32_t>(record.boxes.size());
        return box_around(s.x, s.y, s.x, s.y, 0);
    }
    const std::optional<PixelBox> box = c.call.type->box({gfx, c, s.x, s.y});
    if (!box) record.rotated_blit = true;
    return box.value_or(PixelBox{});
}

}  // namespace

// Returns true only when the built-in must return without drawing: the record is not live and the
// call draws or blits.
bool cache_record_call(GfxContext& gfx, Program& program, const DrawCallType& type, int argc, double* const* args,
                       std::string_view text, std::span<const HqPoint> points) {
    if (!gfx.cache.record) return false;
    const std::span<double* const> arg_list(args, static_cast<size_t>(std::max(argc, 0)));
    if (gfx.cache.record->frame_record) return frame_record_call(gfx, program, type, arg_list, text, points);
    const double first = argc >= 1 ? *args[0] : 0;
    // A blit from the framebuffer reads pixels the hash does not cover, so the record draws live
    // and its result is not kept.
    if (type.role == CallRole::copies_bitmap && argc >= 1 && draws_into_framebuffer(first)) {
        cache_go_live(gfx, program, "blit from the framebuffer", Keepable::no);
    }
    if (type.role == CallRole::sizes_image && argc >= 1) {
        // A skipped call replayed later must find the image as it was.
        const int32_t slot = saturate_to_int32(first);
        // Keepable::yes stops the skipping but still lets the result be kept.
        if (gfx.cache.record->drawn_images.count(slot) != 0) {
            cache_go_live(gfx, program, "image resized after drawing into it", Keepable::yes);
        } else if (gfx.cache.record->blitted_images.count(slot) != 0) {
            cache_go_live(gfx, program, "image resized after a blit from it", Keepable::yes);
        }
    }
    CacheRecord& record = *gfx.cache.record;
    ++record.call_count;
    if (record.overflowed) return false;

    const size_t charge = charge_of(arg_list.size(), points.size(), text.size());
    // The limit is checked before storing. A call with 3 arguments is charged 176 + 3 × 8 = 200
    // bytes.
    if (record.stored_bytes + charge > max_record_bytes) {
        overflow(gfx, program);
        return false;
    }
    const DrawCall& call = store_call(record, type, arg_list, text, points, snapshot_gfx_state(gfx, program));
    const CallView view = record.view(call);
    record.stored_bytes += charge;

    hash_call(record, view, gfx.cache.font_generation);
    if (type.role == CallRole::copies_bitmap && argc >= 1) {
        hash_blit_source(gfx, record, first);
        if (first >= 0) record.blitted_images.insert(saturate_to_int32(first));
    }
    // A resize counts as drawing into its slot; any other call with a gfx_dest of 0 or more draws
    // into that image.
    if (type.role == CallRole::sizes_image) {
        note_drawn_image(gfx, record, saturate_to_int32(first));
    } else if (program.gfx_dest >= 0) {
        note_drawn_image(gfx, record, saturate_to_int32(program.gfx_dest));
    }
    if (type.role != CallRole::sizes_image && draws_into_framebuffer(program.gfx_dest)) {
        const PixelBox box = framebuffer_box(gfx, record, view);
        record.boxes.push_back(box);
        record.box_calls.push_back(record.calls.size() - 1);
    }

    // Other roles, text among them, still run while the record is not live.
    const bool skipped = type.role == CallRole::draws || type.role == CallRole::copies_bitmap;
    const bool handled = !record.live && skipped;
    if (handled && type.when_skipped) type.when_skipped(program, view);
    return handled;
}

// The record is detached before the replay, so the replayed calls find no record and are not
// recorded again. The program's state is saved and restored around the replay, so the script goes
// on with its own gfx values. The uncacheable flag is set even on a record that is already live.
void cache_go_live(GfxContext& gfx, Program& program, const char* reason, Keepable keepable) {
    if (!gfx.cache.record) return;
    if (gfx.cache.record->frame_record) {
        frame_record_end_early(gfx, program, reason);
        return;
    }
    CacheRecord& record = *gfx.cache.record;
    const bool uncacheable = keepable == Keepable::no;
    if (DrawCache::trace_on() && (uncacheable || !record.live)) {
        DrawCache::trace("cache %d: live (%s)\n", record.cache_id, reason);
    }
    if (uncacheable) record.uncacheable = true;
    if (record.live) return;

    std::unique_ptr<CacheRecord> detached = std::move(gfx.cache.record);
    gfx.flush_hq();
    const GfxState saved = snapshot_gfx_state(gfx, program);
    cache_replay_record(gfx, program, *detached);
    restore_gfx_state(gfx, program, saved);
    detached->live = true;
    gfx.cache.record = std::move(detached);
}

// Completes the provisional box of the last stored text call from the gfx_x and gfx_y the text
// left behind.
void cache_fix_text_box(GfxContext& gfx, const Program& program) {
    CacheRecord* record = gfx.cache.record.get();
    if (!record || record->text_box < 0 || record->calls.empty()) return;
    const DrawCall& c = record->calls.back();
    if (!c.type->box) return;
    const std::optional<PixelBox> box = c.type->box({gfx, record->view(c), program.gfx_x, program.gfx_y});
    record->boxes[static_cast<size_t>(record->text_box)] = box.value_or(PixelBox{});
    record->text_box = -1;
}

// Returns true with r, g and b filled when the kept entry answers the read. The read is also
// stored as a call, so replays keep its place among the drawing calls.
bool cache_read_pixel(GfxContext& gfx, Program& program, double& r, double& g, double& b) {
    CacheRecord* record = gfx.cache.record.get();
    if (!record) return false;
    if (record->frame_record) {
        frame_record_end_early(gfx, program, "a pixel read");
        return false;
    }
    ++record->call_count;
    if (record->overflowed) return false;

    const double dest = program.gfx_dest;
    uint64_t h = hash_step(record->hash, pixel_read_marker);
    for (const double v : {dest, program.gfx_x, program.gfx_y}) h = hash_step(h, v);
    const int32_t slot = saturate_to_int32(dest);
    if (dest >= 0 && record->drawn_images.count(slot) == 0) {
        const Bitmap* image = slot < GfxContext::image_count ? gfx.images[slot].get() : nullptr;
        h = hash_step(h, image ? gfx.cache.drawing_count(image) : uint64_t{0});
    }
    record->hash = h;
    store_call(*record, pixel_read_call, {}, {}, {}, snapshot_gfx_state(gfx, program));
    record->stored_bytes += charge_of(0, 0, 0);
    if (record->live) return false;

    const CacheEntry& entry = gfx.cache.entry(record->cache_id);
    // A read from an image, or from a framebuffer point inside a kept rectangle, can be answered;
    // NaN coordinates never can. The k-th read must match the hash of the k-th kept read, which
    // covers every call and read before it.
    bool answerable = !draws_into_framebuffer(dest);
    if (!answerable && !std::isnan(program.gfx_x) && !std::isnan(program.gfx_y)) {
        const int32_t x = saturate_to_int32(program.gfx_x), y = saturate_to_int32(program.gfx_y);
        answerable = std::any_of(entry.kept_rects.begin(), entry.kept_rects.end(), [&](const PixelBox& rect) {
            return x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
        });
    }
    const size_t k = record->reads.size();
    if (entry.kept && answerable && k < entry.kept_reads.size() && entry.kept_reads[k].hash == record->hash) {
        const PixelRead& kept = entry.kept_reads[k];
        r = kept.r, g = kept.g, b = kept.b;
        record->reads.push_back(kept);
        return true;
    }
    cache_go_live(gfx, program, "a pixel read the kept frame cannot answer", Keepable::yes);
    return false;
}

// A read made for real is kept with the hash at that moment, so a later run of the same bracket
// can answer it.
void cache_note_pixel_read(GfxContext& gfx, double r, double g, double b) {
    CacheRecord* record = gfx.cache.record.get();
    if (!record || record->overflowed) return;
    record->reads.push_back({record->hash, r, g, b});
    record->stored_bytes += sizeof(PixelRead);
}

void cache_replay_record(GfxContext& gfx, Program& program, const CacheRecord& record) {
    for (const DrawCall& call : record.calls) cache_replay_call(gfx, program, record, call);
}

}  // namespace jsfx
