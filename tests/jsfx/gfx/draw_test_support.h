#pragma once
// Shared helpers of the drawing tests: a canvas, the map of pixels a call
// changed, and short ways to write the expected pixels of a worked example.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <ostream>
#include <utility>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace jsfx::test {

inline constexpr uint32_t black = 0xFF000000;
inline constexpr uint32_t white = 0xFFFFFFFF;

// Pixel (x, y) -> value, ordered by row, then column.
struct PixelKey {
    int x, y;
    bool operator<(const PixelKey& o) const { return y != o.y ? y < o.y : x < o.x; }
    bool operator==(const PixelKey&) const = default;
};
using PixelMap = std::map<PixelKey, uint32_t>;

inline void PrintTo(const PixelKey& k, std::ostream* os) { *os << "(" << k.x << "," << k.y << ")"; }

// A bitmap filled with one colour.
inline MemBitmap canvas(int w, int h, uint32_t background = black) {
    MemBitmap b(w, h);
    clear_bitmap(b, background);
    return b;
}

// The pixels that differ from the background, with their values.
inline PixelMap changed(const Bitmap& b, uint32_t background = black) {
    PixelMap out;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t p = get_pixel(b, x, y);
            if (p != background) out[{x, y}] = p;
        }
    }
    return out;
}

// Builds expectations row by row: columns lo..hi of a row, or single pixels,
// all of one value.
class Expect {
public:
    explicit Expect(uint32_t value = white) : value_(value) {}

    Expect& value(uint32_t v) {
        value_ = v;
        return *this;
    }
    Expect& span(int y, int lo, int hi) {
        for (int x = lo; x <= hi; ++x) map_[{x, y}] = value_;
        return *this;
    }
    Expect& at(int y, std::initializer_list<int> xs) {
        for (int x : xs) map_[{x, y}] = value_;
        return *this;
    }
    Expect& rows(int y0, int y1, int lo, int hi) {
        for (int y = y0; y <= y1; ++y) span(y, lo, hi);
        return *this;
    }
    Expect& points(std::initializer_list<std::pair<int, int>> pts) {
        for (auto [x, y] : pts) map_[{x, y}] = value_;
        return *this;
    }
    operator PixelMap() const { return map_; }
    const PixelMap& map() const { return map_; }

private:
    uint32_t value_;
    PixelMap map_;
};

// The blue byte of every changed pixel, for examples given as coverage.
inline std::map<PixelKey, int> blue_bytes(const Bitmap& b, uint32_t background = black) {
    std::map<PixelKey, int> out;
    for (const auto& [k, v] : changed(b, background)) out[k] = static_cast<int>(v & 255);
    return out;
}

}  // namespace jsfx::test
