/*
 * Implements DrawCache's out-of-line parts: the on/off choice at construction, lookup of entries
 * by id with least-recently-used eviction, the pixel budget kept by dropping other entries' kept
 * frames, reuse of record storage, and trace output. Each entry() call stamps its entry with a
 * fresh use clock value, and both eviction paths compare these stamps.
 */
#include "jsfx/gfx/cache/draw_cache.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace jsfx {

namespace {

bool disabled_by_environment() {
    const char* value = std::getenv("JSFX_GFX_CACHE");
    // Only the first character counts: "0" and "00" disable the cache, while "off" does not.
    return value && value[0] == '0';
}

}  // namespace

DrawCache::DrawCache(CacheSetting setting)
    : disabled(setting == CacheSetting::off ||
               (setting == CacheSetting::from_environment && disabled_by_environment())) {}

CacheEntry& DrawCache::entry(int32_t id) {
    auto found = entries_.find(id);
    if (found == entries_.end()) {
        // At the bound, a linear scan finds the smallest use stamp; the new id is not yet in the
        // map, so it is never the one evicted.
        if (entries_.size() >= max_cache_entries) {
            auto oldest = entries_.end();
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (oldest == entries_.end() || it->second.last_use < oldest->second.last_use) oldest = it;
            }
            entries_.erase(oldest);
        }
        found = entries_.try_emplace(id).first;
    }
    // Stamped after any insertion, so a new entry is the most recently used.
    found->second.last_use = ++use_clock_;
    return found->second;
}

const CacheEntry* DrawCache::find_entry(int32_t id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : &found->second;
}

size_t DrawCache::pixel_bytes() const {
    size_t total = 0;
    for (const auto& [id, e] : entries_) total += e.pixel_bytes();
    return total;
}

bool DrawCache::make_room(int32_t id, size_t bytes) {
    // A request larger than the whole budget fails without dropping anything.
    if (bytes > max_cache_pixel_bytes) return false;
    size_t held = 0;
    // The id's own pixels are left out, since the new bytes replace them.
    for (const auto& [other_id, e] : entries_) {
        if (other_id != id) held += e.pixel_bytes();
    }
    // Only the kept frames are dropped, oldest first; the entries themselves stay with their
    // learnt rectangles and counters.
    while (held + bytes > max_cache_pixel_bytes) {
        CacheEntry* oldest = nullptr;
        for (auto& [other_id, e] : entries_) {
            if (other_id != id && e.pixel_bytes() > 0 && (!oldest || e.last_use < oldest->last_use)) oldest = &e;
        }
        // When nothing else holds pixels the loop stops, and the result is false if the budget is
        // still exceeded.
        if (!oldest) break;
        held -= oldest->pixel_bytes();
        oldest->forget_kept();
    }
    return held + bytes <= max_cache_pixel_bytes;
}

std::unique_ptr<CacheRecord> DrawCache::fresh_record() {
    if (!spare_record_) return std::make_unique<CacheRecord>();
    std::unique_ptr<CacheRecord> record = std::move(spare_record_);
    // The lists are moved out before the record is reset to defaults, then cleared and moved back,
    // so their grown capacity survives while every other field starts fresh.
    std::vector<DrawCall> calls = std::move(record->calls);
    std::vector<double> values = std::move(record->values);
    std::string texts = std::move(record->texts);
    std::vector<PixelBox> boxes = std::move(record->boxes);
    std::vector<size_t> box_calls = std::move(record->box_calls);
    *record = CacheRecord{};
    calls.clear();
    values.clear();
    texts.clear();
    boxes.clear();
    box_calls.clear();
    record->calls = std::move(calls);
    record->values = std::move(values);
    record->texts = std::move(texts);
    record->boxes = std::move(boxes);
    record->box_calls = std::move(box_calls);
    return record;
}

// The variable is read again at each call, so tracing can be switched while running.
bool DrawCache::trace_on() { return std::getenv("JSFX_GFX_CACHE_TRACE") != nullptr; }

void DrawCache::trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace jsfx
