/*
 * Draws and measures one line of UTF-8 text for CachedFont, caching each glyph's rendered coverage
 * and each character's advance. draw_text measures the line from cached advances, aligns it in the
 * box and builds a LinePainter. The painter turns line coordinates (x along the text, y across it)
 * into bitmap pixels for the three orientations and clips them. Glyphs are rendered only when
 * their cell can reach the clip box, and effect flags reshape the rendered masks before caching.
 * All shades are drawn in one pass before all ink, and the underline is drawn last.
 */
#include "jsfx/gfx/text/cached_font.h"

#include <algorithm>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/image/blend.h"

namespace jsfx {

namespace {

// Rendered glyphs kept per font; the cache starts afresh when it would grow
// beyond this, so text of any length and script keeps a bounded footprint.
constexpr size_t max_cached_bytes = size_t{8} << 20;
// Bytes charged to the glyph budget for each cached glyph, on top of its ink and shade coverage
// sizes.
constexpr size_t glyph_overhead = 64;
// When the advance map reaches this many entries it is emptied as a whole.
constexpr size_t max_cached_advances = 65536;
constexpr char32_t replacement_character = 0xFFFD;

// Clamps a 64-bit position or size into int32, for box edges and the returned height.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The code point starting at byte i of UTF-8 text, moving i past it. A
// malformed sequence gives U+FFFD and moves on by one byte.
char32_t next_code_point(std::string_view s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t code = 0, smallest = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, smallest = 0x10000;
    } else {
        ++i;
        return replacement_character;
    }
    for (int k = 1; k <= extra; ++k) {
        // A truncated sequence or a missing continuation byte fails here. Only the lead byte is
        // skipped, so each following continuation byte later decodes to its own U+FFFD.
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            ++i;
            return replacement_character;
        }
        code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 builds code
    // 0, which is below smallest (0x80), so it gives U+FFFD.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++i;
        return replacement_character;
    }
    i += static_cast<size_t>(extra) + 1;
    return code;
}

uint8_t coverage_at(const GlyphBitmap& g, int64_t x, int64_t y) {
    x -= g.left, y -= g.top;
    // Cells outside the mask read as 0, so blur, outline and invert can sample beyond the mask's
    // edges.
    if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
    return g.coverage[static_cast<size_t>(y * g.width + x)];
}

// A mask over (left, top, width, height) of the same coordinates as `source`,
// each cell computed from the source by `cell(x, y)`.
template <class Cell>
GlyphBitmap remap(int32_t left, int32_t top, int32_t width, int32_t height, Cell cell) {
    GlyphBitmap out;
    out.left = left, out.top = top, out.width = width, out.height = height;
    out.coverage.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) out.coverage[static_cast<size_t>(y) * width + x] = cell(left + x, top + y);
    }
    return out;
}

// The 3 by 3 neighbourhood of every cell, one pixel wider on each side.
template <class Reduce>
GlyphBitmap neighbourhood(const GlyphBitmap& g, Reduce reduce) {
    // An empty mask, such as a space's, is returned unchanged and does not grow.
    if (g.coverage.empty()) return g;
    // The mask grows by one pixel on every side so that spread coverage still fits. reduce gets
    // the 3 by 3 sum (0..2295) and its maximum.
    return remap(g.left - 1, g.top - 1, g.width + 2, g.height + 2, [&](int64_t x, int64_t y) {
        int sum = 0, most = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int c = coverage_at(g, x + dx, y + dy);
                sum += c, most = std::max(most, c);
            }
        }
        return reduce(sum, most);
    });
}

// Where a drawn line lands in the bitmap: line coordinates (x along the
// text, y down from the line's top) are turned for vertical text, placed at
// the origin and clipped.
struct LinePainter {
    Bitmap& bitmap;
    int64_t clip_left, clip_top, clip_right, clip_bottom;
    int64_t origin_x, origin_y;
    int64_t line_width, line_height;
    uint32_t orientation;
    int32_t weight;
    int mode;

    bool to_bitmap(int64_t lx, int64_t ly, int64_t& x, int64_t& y) const {
        if (!(orientation & font_flags::vertical)) {
            x = origin_x + lx, y = origin_y + ly;
        } else if (orientation & font_flags::bottom_up) {
            // Bottom-up text runs upwards: lx 0 lands on the line's bottom row, origin_y +
            // line_width - 1.
            x = origin_x + ly, y = origin_y + line_width - 1 - lx;
        } else {
            x = origin_x + line_height - 1 - ly, y = origin_y + lx;
        }
        // True only when the pixel falls inside the clip box, which is half-open on its right and
        // bottom.
        return x >= clip_left && x < clip_right && y >= clip_top && y < clip_bottom;
    }

    void put(int64_t lx, int64_t ly, int coverage, uint32_t colour) const {
        int64_t x, y;
        if (coverage == 0 || !to_bitmap(lx, ly, x, y)) return;
        uint32_t& p = bitmap.row(static_cast<int32_t>(y))[x];
        // Coverage scales the weight: coverage 255 at weight 256 blends at 255, and coverage 128
        // blends at 128.
        p = blend_pixel(p, colour, static_cast<int32_t>(coverage * int64_t{weight} / 256), mode);
    }

    // The part [lo, hi) of the line's x range that can reach the clip box.
    void visible_span(int64_t& lo, int64_t& hi) const {
        // Inverts to_bitmap along the text axis only. Rows across the text are still clipped pixel
        // by pixel in put.
        if (!(orientation & font_flags::vertical)) {
            lo = std::max<int64_t>(lo, clip_left - origin_x), hi = std::min<int64_t>(hi, clip_right - origin_x);
        } else if (orientation & font_flags::bottom_up) {
            // Bottom-up y = origin_y + line_width - 1 - lx lies in [clip_top, clip_bottom) exactly
            // when lx lies in [origin_y + line_width - clip_bottom, origin_y + line_width -
            // clip_top).
            lo = std::max<int64_t>(lo, origin_y + line_width - clip_bottom);
            hi = std::min<int64_t>(hi, origin_y + line_width - clip_top);
        } else {
            lo = std::max<int64_t>(lo, clip_top - origin_y), hi = std::min<int64_t>(hi, clip_bottom - origin_y);
        }
    }

    void mask(const GlyphBitmap& m, int64_t pen, uint32_t colour) const {
        if (!(orientation & font_flags::vertical)) return upright_mask(m, pen, colour);
        int64_t lo = pen + m.left, hi = lo + m.width;
        visible_span(lo, hi);
        for (int64_t lx = lo; lx < hi; ++lx) {
            // Column inside the mask; lx stays within [pen + m.left, pen + m.left + m.width), so
            // col is 0..width-1.
            const int64_t col = lx - pen - m.left;
            for (int32_t row = 0; row < m.height; ++row) {
                put(lx, m.top + row, m.coverage[static_cast<size_t>(row) * m.width + col], colour);
            }
        }
    }

    // mask() for horizontal text, row by row over the clipped rectangle;
    // copy at weights up to 256 blends four pixels at a time.
    void upright_mask(const GlyphBitmap& m, int64_t pen, uint32_t colour) const {
        const int64_t left = origin_x + pen + m.left, top = origin_y + m.top;
        const int64_t x0 = std::max(left, clip_left), x1 = std::min(left + m.width, clip_right);
        const int64_t y0 = std::max(top, clip_top), y1 = std::min(top + m.height, clip_bottom);
        // The glyph rectangle misses the clip box entirely.
        if (x0 >= x1 || y0 >= y1) return;
        // Weights above 256 take the general per-pixel path even in copy mode.
        const bool copy = mode == blend_mode::copy && weight <= 256;
        for (int64_t y = y0; y < y1; ++y) {
            uint32_t* pixels = bitmap.row(static_cast<int32_t>(y));
            const uint8_t* cover = m.coverage.data() + static_cast<size_t>(y - top) * static_cast<size_t>(m.width);
            if (copy) {
                blend_copy_coverage(pixels + x0, cover + (x0 - left), x1 - x0, colour, weight);
                continue;
            }
            for (int64_t x = x0; x < x1; ++x) {
                const int c = cover[x - left];
                if (c != 0) pixels[x] = blend_pixel(pixels[x], colour, static_cast<int32_t>(c * int64_t{weight} / 256), mode);
            }
        }
    }

    // A solid rectangle in line coordinates at full coverage, clipped the same way as the glyphs.
    void bar(int64_t from, int64_t to, int64_t top, int64_t rows, uint32_t colour) const {
        visible_span(from, to);
        for (int64_t lx = from; lx < to; ++lx) {
            for (int64_t ly = top; ly < top + rows; ++ly) put(lx, ly, 255, colour);
        }
    }
};

}  // namespace

CachedFont::CachedFont() {
    latin_glyphs_.fill(nullptr);
    // A null glyph pointer and an advance of -1 both mean not looked up yet.
    latin_advances_.fill(-1);
}
CachedFont::~CachedFont() = default;

void CachedFont::set_face(std::unique_ptr<FontFace> face, uint32_t flags) {
    face_ = std::move(face);
    flags_ = flags;
    // Glyphs depend on the face and on the mono and effect flags, so both caches start empty.
    glyphs_.clear();
    cached_bytes_ = 0;
    advances_.clear();
    latin_glyphs_.fill(nullptr);
    latin_advances_.fill(-1);
}

void CachedFont::set_combine_mode(int mode, float opacity) {
    mode_ = mode;
    opacity_ = opacity;
}

CachedFont::Glyph CachedFont::make_glyph(char32_t code) {
    Glyph g;
    g.ink = face_->render(code, (flags_ & font_flags::mono) != 0);
    // Kept here because the masks built by remap and neighbourhood below do not carry it over; it
    // is restored at the end.
    const int32_t advance = g.ink.advance;
    if (flags_ & font_flags::blur) {
        // Box average: a lone pixel of 255 becomes 28 (255 / 9) in each cell of its 3 by 3
        // neighbourhood.
        g.ink = neighbourhood(g.ink, [](int sum, int) { return static_cast<uint8_t>(sum / 9); });
    }
    if (flags_ & font_flags::invert) {
        const GlyphBitmap glyph_ink = std::move(g.ink);
        // Invert fills the whole cell, advance wide and a line high from (0, 0). The inverse is
        // taken of the ink after any blur, so uncovered cells become 255.
        g.ink = remap(0, 0, advance, face_->line_height(),
                      [&](int64_t x, int64_t y) { return static_cast<uint8_t>(255 - coverage_at(glyph_ink, x, y)); });
    }
    // Shades come from the final ink. Outline takes the 3 by 3 maximum, which is the ink grown by
    // one pixel, and wins when shadow is also set.
    if (flags_ & font_flags::outline) {
        g.shade = neighbourhood(g.ink, [](int, int most) { return static_cast<uint8_t>(most); });
    } else if (flags_ & font_flags::shadow) {
        g.shade = g.ink;
        g.shade.left += 1, g.shade.top += 1;
    }
    g.ink.advance = advance;
    return g;
}

const CachedFont::Glyph& CachedFont::glyph(char32_t code) {
    const bool latin = code < latin_codes;
    // The pointer stays valid because unordered_map nodes do not move on rehash. It is reset only
    // when glyphs_ is cleared.
    if (latin && latin_glyphs_[code]) return *latin_glyphs_[code];
    if (auto found = glyphs_.find(code); found != glyphs_.end()) {
        if (latin) latin_glyphs_[code] = &found->second;
        return found->second;
    }
    Glyph g = make_glyph(code);
    const size_t bytes = glyph_overhead + g.ink.coverage.size() + g.shade.coverage.size();
    // The whole cache is dropped rather than single glyphs. Any Glyph reference returned earlier
    // must therefore be used before the next call.
    if (cached_bytes_ + bytes > max_cached_bytes) {
        glyphs_.clear();
        latin_glyphs_.fill(nullptr);
        cached_bytes_ = 0;
    }
    cached_bytes_ += bytes;
    const Glyph& cached = glyphs_.emplace(code, std::move(g)).first->second;
    if (latin) latin_glyphs_[code] = &cached;
    return cached;
}

int32_t CachedFont::advance(char32_t code) {
    const bool latin = code < latin_codes;
    if (latin && latin_advances_[code] >= 0) return latin_advances_[code];
    if (auto found = advances_.find(code); found != advances_.end()) return found->second;
    if (advances_.size() >= max_cached_advances) advances_.clear();
    const int32_t advance = face_->advance(code, (flags_ & font_flags::mono) != 0);
    advances_.emplace(code, advance);
    // A negative advance is cached only in the map, since -1 in the array means unknown.
    if (latin && advance >= 0) latin_advances_[code] = advance;
    return advance;
}

void CachedFont::measure_line(std::string_view text, int64_t& width, int64_t& height) {
    width = 0;
    for (size_t i = 0; i < text.size();) width += advance(next_code_point(text, i));
    height = face_->line_height();
    // After the swap, width and height are the line's extent in bitmap x and y.
    if (flags_ & font_flags::vertical) std::swap(width, height);
}

int32_t CachedFont::draw_text(Bitmap* bitmap, std::string_view text, TextBox& box, uint32_t flags) {
    // Without a face even measuring gives 0 and leaves the box unchanged.
    if (!face_) return 0;
    int64_t width, height;
    measure_line(text, width, height);
    if (flags & text_flags::measure) {
        box.right = saturate(int64_t{box.left} + width);
        box.bottom = saturate(int64_t{box.top} + height);
        return saturate(height);
    }
    const int32_t weight = alpha_weight(opacity_);
    const int mode = mode_ & blend_mode::mode_mask;
    if (!bitmap || bitmap->empty() || weight == 0 || (mode == blend_mode::copy && weight < 0) ||
        mode > blend_mode::hsv_adjust) {
        return saturate(height);
    }

    int64_t x = box.left, y = box.top;
    // right takes precedence over center, and bottom over vcenter. Centring a 30-pixel line in a
    // box from 0 to 100 gives x = (0 + 100 - 30) / 2 = 35.
    if (flags & text_flags::right) {
        x = int64_t{box.right} - width;
    } else if (flags & text_flags::center) {
        x = (int64_t{box.left} + box.right - width) / 2;
    }
    if (flags & text_flags::bottom) {
        y = int64_t{box.bottom} - height;
    } else if (flags & text_flags::vcenter) {
        y = (int64_t{box.top} + box.bottom - height) / 2;
    }
    // With no_clip, pixels are still clipped to the bitmap's bounds.
    const bool clip = !(flags & text_flags::no_clip);
    const bool vertical = flags_ & font_flags::vertical;
    const LinePainter painter{*bitmap,
                              clip ? std::max<int64_t>(box.left, 0) : 0,
                              clip ? std::max<int64_t>(box.top, 0) : 0,
                              clip ? std::min<int64_t>(box.right, bitmap->width()) : bitmap->width(),
                              clip ? std::min<int64_t>(box.bottom, bitmap->height()) : bitmap->height(),
                              x,
                              y,
                              vertical ? height : width,
                              vertical ? width : height,
                              flags_,
                              weight,
                              mode};

    // Shades first, so no glyph's shade covers its neighbour's ink. A glyph
    // reaches at most about a line's height beyond its advance; characters
    // whose cell lies wholly outside the clip box are not rendered.
    const int64_t reach = 2 * int64_t{face_->line_height()} + 2;
    for (const bool shades : {true, false}) {
        if (shades && !(flags_ & (font_flags::shadow | font_flags::outline))) continue;
        // Shades keep only the top byte of the text colour; the low 24 bits become zero.
        const uint32_t colour = shades ? colour_ & 0xFF000000u : colour_;
        int64_t pen = 0;
        for (size_t i = 0; i < text.size();) {
            const char32_t code = next_code_point(text, i);
            const int32_t step = advance(code);
            // A glyph's cell widened by reach on both ends. When it misses the visible span,
            // nothing is rendered, but the pen still moves on.
            int64_t lo = pen - reach, hi = pen + step + reach;
            painter.visible_span(lo, hi);
            if (lo < hi) {
                const Glyph& g = glyph(code);
                painter.mask(shades ? g.shade : g.ink, pen, colour);
            }
            pen += step;
        }
    }
    if (face_->underline()) {
        // The underline spans the whole line in the text colour and is drawn over the glyphs.
        painter.bar(0, painter.line_width, face_->underline_top(), face_->underline_thickness(), colour_);
    }
    return saturate(height);
}

}  // namespace jsfx
