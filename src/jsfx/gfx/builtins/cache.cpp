#include "jsfx/gfx/builtins/cache.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "jsfx/convert.h"
#include "jsfx/gfx/cache/recording.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

constexpr int values_per_rect = 4;

int32_t cache_id(int argc, double* const* args) { return argc >= 1 ? saturate_to_int32(*args[0]) : 0; }

// The columns (or rows) of one rectangle side: from the smaller to the
// larger of floor(pos) and floor(pos) + floor(size) - 1, as a half-open
// range. False for a NaN.
bool rect_side(double pos, double size, int32_t& lo, int32_t& hi) {
    const double start = std::floor(pos), last = start + std::floor(size) - 1;
    if (std::isnan(start) || std::isnan(last)) return false;
    lo = static_cast<int32_t>(std::clamp(std::min(start, last), -box_coordinate_limit, box_coordinate_limit));
    hi = static_cast<int32_t>(std::clamp(std::max(start, last) + 1, -box_coordinate_limit, box_coordinate_limit));
    return true;
}

// Whether the record's result may be kept under the rectangles; traces the
// first drawing call that escaped them.
bool cacheable(const CacheRecord& record, const std::vector<PixelBox>& rects, int32_t width, int32_t height,
               bool tracing) {
    if (!record.cleared_at_begin || record.rotated_blit || record.uncacheable || rects.empty() ||
        !record.rects_known || !boxes_equal(record.rects, rects)) {
        return false;
    }
    for (size_t i = 0; i < record.boxes.size(); ++i) {
        const PixelBox box = clip_box(record.boxes[i], width, height);
        if (box.empty()) continue;
        if (std::any_of(rects.begin(), rects.end(), [&](const PixelBox& rect) { return rect.contains(box); })) {
            continue;
        }
        if (tracing) {
            const size_t index = record.box_calls[i];
            const CallView c = record.view(record.calls[index]);
            DrawCache::trace(
                "cache %d: drawing call %zu (kind %d '%.*s' %g %g %g %g at %g,%g) at [%d,%d)-[%d,%d) is outside the "
                "rectangles\n",
                record.cache_id, index, static_cast<int>(c.call.type->kind), static_cast<int>(c.text.size()),
                c.text.data(), c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.state().x, c.state().y, box.x0, box.y0,
                box.x1, box.y1);
        }
        return false;
    }
    return true;
}

// The rectangles an entry may keep pixels under: few enough, and small
// enough that the pixels before and after drawing fit the cache's budget.
bool within_bounds(const std::vector<PixelBox>& rects) {
    const size_t area = static_cast<size_t>(total_area(rects));
    return rects.size() <= max_cache_rects && area <= max_cache_pixel_bytes / (2 * sizeof(uint32_t));
}

// A frame's record gives way to a script's bracket: it draws what it
// recorded, as if it had never run, before the bracket's call does anything.
void yield_frame_record(GfxContext& gfx, Program& program) {
    if (gfx.cache.record && gfx.cache.record->frame_record) {
        cache_go_live(gfx, program, "a script's cache bracket", Keepable::no);
    }
}

// Replays the calls that drew into images or resized them: the work a hit
// must still do, since only framebuffer pixels are kept. The calls between
// them run too, into the sink instead of the framebuffer: anti-aliased
// shapes of one style merge until another call composites them, so
// leaving those calls out could merge shapes that were composited apart.
void replay_image_work(GfxContext& gfx, Program& program, const CacheRecord& record) {
    const bool any = std::any_of(record.calls.begin(), record.calls.end(), [](const DrawCall& call) {
        const CallRole role = call.type->role;
        return role == CallRole::sizes_image || (role != CallRole::reads_pixel && call.state.dest >= 0);
    });
    if (!any) return;
    gfx.cache.framebuffer_to_sink = true;
    cache_replay_record(gfx, program, record);
    gfx.flush_hq();
    gfx.cache.framebuffer_to_sink = false;
}

const char* draw_reason(bool is_cacheable, const CacheEntry& entry, const CacheRecord& record) {
    if (!is_cacheable) return "not cacheable";
    if (!entry.kept) return "nothing kept";
    if (entry.kept_hash != record.hash) return "calls changed";
    if (record.pixels_same) return "size changed";
    return "pixels under it changed";
}

// Keeps the framebuffer under the rectangles after drawing, with the
// pixels under them before; false when the cache has no room.
bool keep(GfxContext& gfx, CacheEntry& entry, CacheRecord& record, std::vector<PixelBox> rects, int32_t id) {
    const size_t area = static_cast<size_t>(total_area(rects));
    const size_t under = record.pixels_same ? entry.pixels_under.size() : record.pixels_under.size();
    if (!gfx.cache.make_room(id, (under + area) * sizeof(uint32_t))) return false;
    entry.kept = true;
    entry.kept_width = gfx.framebuffer_width();
    entry.kept_height = gfx.framebuffer_height();
    entry.kept_hash = record.hash;
    if (!record.pixels_same) entry.pixels_under = std::move(record.pixels_under);
    entry.kept_reads = std::move(record.reads);
    cache_save_pixels(gfx.framebuffer, rects, entry.kept_pixels);
    entry.kept_rects = std::move(rects);
    return true;
}

}  // namespace

std::vector<PixelBox> cache_end_rects(int argc, double* const* args, int32_t width, int32_t height) {
    std::vector<PixelBox> rects;
    for (int i = 0; i + values_per_rect <= argc; i += values_per_rect) {
        PixelBox box;
        if (!rect_side(*args[i], *args[i + 2], box.x0, box.x1) || !rect_side(*args[i + 1], *args[i + 3], box.y0, box.y1)) {
            box = unbounded_box;
        }
        box = clip_box(box, width, height);
        if (!box.empty()) rects.push_back(box);
    }
    return rects;
}

double gfx_cache_begin(Program& program, int argc, double* const* args) {
    GfxContext* gfx = program.gfx;
    if (!gfx) return 0;
    const int32_t id = cache_id(argc, args);
    yield_frame_record(*gfx, program);
    gfx->flush_hq();
    DrawCache& cache = gfx->cache;
    if (cache.record) {
        // Brackets do not nest. The running record draws from here on, and
        // what it drew so far is composited here, where its calls put it.
        cache.record->uncacheable = true;
        if (!cache.record->live) {
            cache_go_live(*gfx, program, "cache begin inside a running record", Keepable::no);
            gfx->flush_hq();
        }
        return 0;
    }
    CacheEntry& entry = cache.entry(id);
    if (!gfx->cache_may_run()) return 0;
    if (entry.suspend > 0) {
        --entry.suspend;
        return 0;
    }

    auto record = std::make_unique<CacheRecord>();
    record->cache_id = id;
    record->program = &program;
    record->cleared_at_begin = gfx->framebuffer_cleared;
    const int32_t width = gfx->framebuffer_width(), height = gfx->framebuffer_height();
    if (!entry.last_rects.empty() && entry.last_width == width && entry.last_height == height) {
        record->rects = entry.last_rects;
        record->rects_known = true;
        // Before the frame's first drawing the framebuffer still waits for
        // its clear, so the pixels under the rectangles are not yet what
        // the calls will draw on: the record draws (and reads) for real.
        if (record->cleared_at_begin && entry.kept && entry.kept_width == width && entry.kept_height == height &&
            boxes_equal(entry.kept_rects, record->rects)) {
            record->pixels_same = cache_pixels_unchanged(gfx->framebuffer, record->rects, entry.pixels_under);
        }
        if (!record->pixels_same) cache_save_pixels(gfx->framebuffer, record->rects, record->pixels_under);
    }
    record->live = !record->pixels_same;
    cache.record = std::move(record);
    return 1;
}

double gfx_cache_end(Program& program, int argc, double* const* args) {
    GfxContext* gfx = program.gfx;
    if (!gfx) return 0;
    const int32_t id = cache_id(argc, args);
    DrawCache& cache = gfx->cache;
    yield_frame_record(*gfx, program);
    gfx->flush_hq();
    if (!cache.record) return 0;
    if (cache.record->cache_id != id) {
        // The running record stays, but draws from here on and is not kept:
        // the composite just made is no call it could replay.
        cache.record->uncacheable = true;
        if (!cache.record->live) {
            cache_go_live(*gfx, program, "cache end of another id", Keepable::no);
            gfx->flush_hq();
        }
        return 0;
    }
    const std::unique_ptr<CacheRecord> record = std::move(cache.record);
    const GfxState saved = snapshot_gfx_state(*gfx, program);

    CacheEntry& entry = cache.entry(id);
    const int32_t width = gfx->framebuffer_width(), height = gfx->framebuffer_height();
    std::vector<PixelBox> rects = argc > 1 ? cache_end_rects(argc - 1, args + 1, width, height) : std::vector<PixelBox>{};
    const bool bounded = within_bounds(rects);
    // Rectangles past the cache's bounds are not learnt, so no later begin
    // saves the pixels under them.
    entry.last_rects = bounded ? rects : std::vector<PixelBox>{};
    entry.last_width = width;
    entry.last_height = height;
    const bool tracing = DrawCache::trace_on();
    const bool is_cacheable = bounded && cacheable(*record, rects, width, height, tracing);

    if (!record->live) {
        const bool hit = is_cacheable && entry.kept && entry.kept_width == width && entry.kept_height == height &&
                         boxes_equal(entry.kept_rects, rects) && entry.kept_hash == record->hash &&
                         record->pixels_same;
        if (hit) {
            replay_image_work(*gfx, program, *record);
            gfx->flush_hq();
            gfx->touch_bitmap(&gfx->framebuffer, program);
            cache_restore_pixels(gfx->framebuffer, rects, entry.kept_pixels);
            restore_gfx_state(*gfx, program, saved);
            ++entry.hits;
            entry.misses = 0;
            if (tracing) {
                DrawCache::trace("cache %d: kept (%zu calls, %zu pixel reads)\n", id, record->call_count,
                                 record->reads.size());
            }
            return 1;
        }
        cache_replay_record(*gfx, program, *record);
        gfx->flush_hq();
        restore_gfx_state(*gfx, program, saved);
    }

    ++entry.draws;
    if (tracing) {
        DrawCache::trace("cache %d: drawn %s(%zu calls, %s)\n", id, record->live ? "live " : "", record->call_count,
                         draw_reason(is_cacheable, entry, *record));
    }
    if (!is_cacheable || !keep(*gfx, entry, *record, std::move(rects), id)) entry.forget_kept();
    const int32_t misses_before = entry.misses++;
    if (misses_before >= cache_misses_before_suspend - 1) {
        entry.misses = 0;
        entry.suspend = cache_suspend_begins;
    }
    return 0;
}

}  // namespace jsfx
