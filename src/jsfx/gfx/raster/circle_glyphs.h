#pragma once
// The small circles drawn from fixed coverage tables instead of computed:
// radii 1, 1.5, 2, 2.5, 3, 3.5 and 4 with or without anti-aliasing, and 5, 6
// and 7 with it. Each is a square of cells, one per pixel, holding the
// outline's coverage 0..255; a marked cell is fully covered in the filled
// variant.
#include <cstdint>

namespace jsfx {

struct CircleGlyph {
    float radius;
    bool aa;
    int32_t size;  // cells per side
    const uint16_t* cells;  // size * size, row by row

    static constexpr uint16_t filled_mark = 0x100;

    int32_t coverage(int32_t col, int32_t row, bool filled) const {
        const uint16_t c = cells[row * size + col];
        return filled && (c & filled_mark) ? 255 : c & 255;
    }
};

// The table for exactly this radius and anti-aliasing flag, or null.
const CircleGlyph* find_circle_glyph(float radius, bool aa);

}  // namespace jsfx
