/*
 * Implements the two bitmap kinds. MemBitmap owns zeroed pixel storage with rows padded to its
 * alignment, and resize frees the old pixels before anything else, so every failure leaves it
 * empty. SubBitmap stores only its requested rectangle and clips it against the parent on each
 * query, so its pointer and size follow the parent's resizes.
 */
#include "jsfx/gfx/image/bitmap.h"

#include <algorithm>

namespace jsfx {

MemBitmap::MemBitmap(int32_t w, int32_t h, int32_t row_alignment)
    : alignment_(row_alignment < 1 ? 1 : row_alignment) {
    resize(w, h);
}

bool MemBitmap::resize(int32_t w, int32_t h) {
    // Only an unchanged size returns false; every other request answers true, even when it ends in
    // an empty bitmap.
    if (w == width_ && h == height_) return false;
    // Pixels and size are dropped first, so each early return below leaves a 0 by 0 bitmap.
    pixels_.reset();
    width_ = height_ = span_ = 0;
    if (w < 1 || h < 1) return true;
    // The width is rounded up to the alignment in 64 bits, so a width near INT32_MAX cannot
    // overflow; for example, w = 10 with alignment 4 gives (10 + 3) / 4 * 4 = 12.
    const int64_t span = (static_cast<int64_t>(w) + alignment_ - 1) / alignment_ * alignment_;
    if (span * h > max_bitmap_pixels) return true;
    // calloc hands out zeroed pages without touching them, so a large
    // framebuffer costs nothing until it is drawn into.
    auto* p = static_cast<uint32_t*>(
        std::calloc(static_cast<size_t>(span) * static_cast<size_t>(h), sizeof(uint32_t)));
    if (!p) return true;
    pixels_.reset(p);
    width_ = w;
    height_ = h;
    span_ = static_cast<int32_t>(span);
    return true;
}

SubBitmap::SubBitmap(Bitmap& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : parent_(parent), x_(x), y_(y), w_(w < 0 ? 0 : w), h_(h < 0 ? 0 : h) {}

int32_t SubBitmap::clipped_length(int32_t pos, int32_t len, int32_t parent_len) {
    // A window at pos = -3, len = 10 on a parent of 5 gives end min(7, 5) = 5 and start 0, so n =
    // 5; a window past the parent gives n <= 0, which becomes 0.
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(pos) + len, parent_len);
    const int64_t n = end - clipped_start(pos);
    return n > 0 ? static_cast<int32_t>(n) : 0;
}

int32_t SubBitmap::width() const {
    // A window empty on one axis reports 0 on both, so empty() and bits() agree.
    if (clipped_length(y_, h_, parent_.height()) == 0) return 0;
    return clipped_length(x_, w_, parent_.width());
}

int32_t SubBitmap::height() const {
    if (clipped_length(x_, w_, parent_.width()) == 0) return 0;
    return clipped_length(y_, h_, parent_.height());
}

uint32_t* SubBitmap::bits() {
    if (empty()) return nullptr;
    // A window starting at a negative offset begins at the parent's row or column 0.
    return parent_.row(clipped_start(y_)) + clipped_start(x_);
}

const uint32_t* SubBitmap::bits() const {
    if (empty()) return nullptr;
    return parent_.row(clipped_start(y_)) + clipped_start(x_);
}

bool SubBitmap::resize(int32_t w, int32_t h) {
    w = w < 0 ? 0 : w;
    h = h < 0 ? 0 : h;
    if (w == w_ && h == h_) return false;
    w_ = w;
    h_ = h;
    return true;
}

}  // namespace jsfx
