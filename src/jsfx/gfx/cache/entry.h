#pragma once
// What the draw-call cache keeps for one cache id between frames: the
// rectangles its last end named, and once a bracket was kept, the pixels
// before and after its drawing together with the hash of its calls.
#include <cstdint>
#include <vector>

#include "jsfx/gfx/cache/record.h"
#include "jsfx/gfx/image/pixel_box.h"

namespace jsfx {

struct CacheEntry {
    bool kept = false;
    // Framebuffer size and record hash when kept.
    int32_t kept_width = 0, kept_height = 0;
    uint64_t kept_hash = 0;
    // The framebuffer inside the rectangles before the kept frame was drawn.
    std::vector<uint32_t> pixels_under;
    std::vector<PixelBox> kept_rects;
    // The framebuffer inside kept_rects after drawing.
    std::vector<uint32_t> kept_pixels;
    std::vector<PixelRead> kept_reads;
    // The rectangles and framebuffer size of the last end.
    std::vector<PixelBox> last_rects;
    int32_t last_width = 0, last_height = 0;
    // Consecutive ends that drew; begins still to skip.
    int32_t misses = 0;
    int32_t suspend = 0;
    // Ends that restored and ends that drew.
    uint64_t hits = 0, draws = 0;
    // Use stamp of the cache's least-recently-used order.
    uint64_t last_use = 0;

    size_t pixel_bytes() const { return (pixels_under.size() + kept_pixels.size()) * sizeof(uint32_t); }
    // Drops the kept frame (the learnt rectangles and counters stay).
    void forget_kept() {
        kept = false;
        pixels_under = {};
        kept_pixels = {};
        kept_reads = {};
        kept_rects = {};
    }
};

}  // namespace jsfx
