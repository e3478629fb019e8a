#pragma once
// The draw-call cache's state, held by the gfx context: the running record
// (at most one), the one-pixel sink that receives drawing while a record is
// not live, the kept entries per cache id, and the counters the record's
// hash reads (drawing calls per bitmap, font definitions).
//
// The cache is bounded: at most max_cache_entries ids, max_cache_rects
// rectangles per id, max_cache_pixel_bytes of kept pixels over all ids and
// max_record_bytes of recorded calls in one bracket. Entries and kept
// frames are given up least recently used first, so a script that invents
// a new id every frame cannot grow it.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/cache/entry.h"
#include "jsfx/gfx/cache/record.h"

namespace jsfx {

// Whether the cache may run: as JSFX_GFX_CACHE says (a value starting with
// the digit 0 turns it off), or on or off whatever the environment holds.
enum class CacheSetting { from_environment, on, off };

inline constexpr size_t max_cache_entries = 256;
inline constexpr size_t max_cache_rects = 64;
inline constexpr size_t max_cache_pixel_bytes = size_t{64} << 20;
inline constexpr size_t max_record_bytes = size_t{16} << 20;

// The last frame recorded whole (see cache/frame_record.cpp): its calls,
// and what the next frame must share to be compared with it.
struct RecordedFrame {
    std::unique_ptr<CacheRecord> record;
    // The frame's picture came from its calls alone.
    bool valid = false;
    int32_t width = 0, height = 0;
    // The framebuffer's drawing count after the frame, and the fonts' generation.
    uint64_t framebuffer_draws = 0;
    uint64_t font_generation = 0;
};

class DrawCache {
public:
    explicit DrawCache(CacheSetting setting = CacheSetting::from_environment);

    // The sink a drawing call gets in place of its target: any target while
    // a record runs that is not live, the framebuffer while a restored
    // region replays its image work. Else null.
    Bitmap* drawing_sink(bool framebuffer_target) {
        if (record && !record->live) return &sink;
        return framebuffer_target && framebuffer_to_sink ? &sink : nullptr;
    }

    // Counts a drawing call into the bitmap. Calls come in long runs into
    // one bitmap, so its counter is kept at hand; counters are never
    // removed, so the one at hand stays valid.
    void count_drawing(const Bitmap* bitmap) {
        if (bitmap != last_counted_) {
            last_count_ = &draw_counts_[bitmap];
            last_counted_ = bitmap;
        }
        ++*last_count_;
    }
    // The bitmap's count; an absent one is created at 0.
    uint64_t drawing_count(const Bitmap* bitmap) { return draw_counts_[bitmap]; }
    // Whether any drawing call was counted into the bitmap, and into how many bitmaps.
    bool counted(const Bitmap* bitmap) const { return draw_counts_.contains(bitmap); }
    size_t counted_bitmaps() const { return draw_counts_.size(); }

    // The entry of the id, made empty when missing; marks it most recently
    // used. Making one beyond max_cache_entries gives up the least recently
    // used other entry.
    CacheEntry& entry(int32_t id);
    const CacheEntry* find_entry(int32_t id) const;
    size_t entry_count() const { return entries_.size(); }
    // Bytes of pixels all entries hold.
    size_t pixel_bytes() const;

    // Makes room for the id's entry to hold `bytes` of pixels (in place of
    // what it holds now) by dropping the kept frames of other entries, least
    // recently used first. False when the bytes alone exceed the budget.
    bool make_room(int32_t id, size_t bytes);

    // An empty record, made from the lists of the last one recycled so that
    // recording a frame allocates nothing once they have grown.
    std::unique_ptr<CacheRecord> fresh_record();
    void recycle_record(std::unique_ptr<CacheRecord> record) {
        if (record) spare_record_ = std::move(record);
    }

    // JSFX_GFX_CACHE_TRACE is set (read at each use).
    static bool trace_on();
    // Prints one line of the cache's trace on standard error.
    static void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

    std::unique_ptr<CacheRecord> record;
    MemBitmap sink{1, 1, 4};
    // Grows each time a font slot is defined anew; part of every hash.
    uint64_t font_generation = 0;
    bool disabled = false;
    // Set while a restored region replays its calls for the images they
    // draw into: drawing into the framebuffer lands in the sink.
    bool framebuffer_to_sink = false;
    RecordedFrame last_frame;

private:
    std::unordered_map<const Bitmap*, uint64_t> draw_counts_;
    const Bitmap* last_counted_ = nullptr;
    uint64_t* last_count_ = nullptr;
    std::map<int32_t, CacheEntry> entries_;
    uint64_t use_clock_ = 0;
    std::unique_ptr<CacheRecord> spare_record_;
};

}  // namespace jsfx
