#pragma once
// Bitmaps of 32-bit pixels A << 24 | R << 16 | G << 8 | B (not premultiplied;
// on a little-endian machine the bytes in memory are B, G, R, A). Row 0 is the
// top row; pixel (x, y) is word y * row_span() + x from bits(). Drawing never
// touches the padding at the end of a row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace jsfx {

// Largest bitmap made, counting row padding: 2^28 pixels (1 GiB, 16384 by
// 16384). A larger request leaves the bitmap empty instead of exhausting
// memory.
inline constexpr int64_t max_bitmap_pixels = int64_t{1} << 28;

class Bitmap {
public:
    virtual ~Bitmap() = default;

    // First pixel, or null while the bitmap has no pixels.
    virtual uint32_t* bits() = 0;
    virtual const uint32_t* bits() const = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    // Pixels from one row to the next.
    virtual int32_t row_span() const = 0;
    // True when the size changed.
    virtual bool resize(int32_t w, int32_t h) = 0;

    uint32_t* row(int32_t y) { return bits() + static_cast<std::ptrdiff_t>(y) * row_span(); }
    const uint32_t* row(int32_t y) const {
        return bits() + static_cast<std::ptrdiff_t>(y) * row_span();
    }
    bool empty() const { return width() < 1 || height() < 1; }
};

// A bitmap's pixels and size, read once for a run of pixel work (a bitmap's
// accessors are virtual). Valid until the bitmap is resized.
struct PixelView {
    uint32_t* bits;
    std::ptrdiff_t span;
    int32_t width, height;

    uint32_t* row(int64_t y) const { return bits + y * span; }
};

// B is Bitmap, or a final bitmap type whose accessors then need no dispatch.
template <class B>
PixelView pixel_view(B& bitmap) {
    return {bitmap.bits(), bitmap.row_span(), bitmap.width(), bitmap.height()};
}

// A bitmap that owns its pixels. Rows are padded to a multiple of
// `row_alignment` pixels. Every resize that changes the size leaves all pixels
// 0; a side below 1, a size above max_bitmap_pixels, or one that cannot be
// allocated leaves a 0 by 0 bitmap (the answer is still true when the
// requested size differed).
class MemBitmap final : public Bitmap {
public:
    explicit MemBitmap(int32_t w = 0, int32_t h = 0, int32_t row_alignment = 4);

    uint32_t* bits() override { return pixels_.get(); }
    const uint32_t* bits() const override { return pixels_.get(); }
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    int32_t row_span() const override { return span_; }
    bool resize(int32_t w, int32_t h) override;

private:
    struct FreeDeleter {
        void operator()(uint32_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint32_t[], FreeDeleter> pixels_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t span_ = 0;
    int32_t alignment_;
};

// A rectangular window onto another bitmap, sharing its pixels. The window
// is clipped to the parent on every query, so it follows the parent's
// resizes; resize() changes the window's requested size.
class SubBitmap final : public Bitmap {
public:
    SubBitmap(Bitmap& parent, int32_t x, int32_t y, int32_t w, int32_t h);

    uint32_t* bits() override;
    const uint32_t* bits() const override;
    int32_t width() const override;
    int32_t height() const override;
    int32_t row_span() const override { return parent_.row_span(); }
    bool resize(int32_t w, int32_t h) override;

private:
    // Start and clipped length of the window along one axis of the parent.
    static int32_t clipped_start(int32_t pos) { return pos < 0 ? 0 : pos; }
    static int32_t clipped_length(int32_t pos, int32_t len, int32_t parent_len);

    Bitmap& parent_;
    int32_t x_, y_, w_, h_;
};

}  // namespace jsfx
