/*
 * Draws and measures text in two ways: through a CachedFont line by line, or through the built-in
 * fixed-cell font. On the font path, for_each_line splits the text at line breaks. Each line is
 * measured, then drawn with single-line and no-prefix flags, and the box's top moves down by the
 * height draw_text returns. The built-in path walks the whole text with walk_builtin, which steps
 * a pen by whole cells and handles tab, carriage return and line break itself. measure_text and
 * render_builtin share that walk, so measuring and drawing agree.
 */
#include "jsfx/gfx/text/text_render.h"

#include <algorithm>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/text/builtin_font.h"

namespace jsfx {

namespace {

constexpr uint32_t line_flags = text_flags::single_line | text_flags::no_prefix;

// Clamps 64-bit coordinates into the int32 range used by SubBitmap and TextBox.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Calls fn for each line of the text. A line break at the very end starts no
// further line; an empty line is handed on as a lone line break, so that
// the font still gives it a line's height.
template <class Fn>
void for_each_line(std::string_view text, Fn fn) {
    static constexpr std::string_view empty_line = "\n";
    size_t start = 0;
    while (start < text.size()) {
        // find returns npos after the last break, and min turns that into the text's end. For
        // "a\n\nb" the lines are "a", "\n" and "b", and "a\n" gives only "a".
        const size_t end = std::min(text.find('\n', start), text.size());
        fn(end == start ? empty_line : text.substr(start, end - start));
        start = end + 1;
    }
}

// Walks the text as the built-in font lays it out from (x, y), calling
// draw(pen_x, pen_y, byte) for every byte that shows a glyph cell.
template <class Draw>
void walk_builtin(std::string_view text, int64_t x, int64_t y, int64_t& pen_x, int64_t& pen_y, Draw draw) {
    pen_x = x, pen_y = y;
    // Works on bytes, so each byte of a multi-byte character takes a cell of its own.
    for (const char ch : text) {
        switch (ch) {
        case '\t': pen_x += builtin_font::tab_advance; break;
        case '\n': pen_y += builtin_font::cell, pen_x = x; break;
        case '\r': pen_x = x; break;
        case ' ': pen_x += builtin_font::cell; break;
        default:
            draw(pen_x, pen_y, static_cast<uint8_t>(ch));
            pen_x += builtin_font::cell;
            break;
        }
    }
}

int64_t render_builtin(Bitmap& bitmap, TextBox box, std::string_view text, uint32_t colour, float opacity,
                       int mode, uint32_t flags, int64_t* last_line_top) {
    const int64_t x = box.left, y = box.top;
    // Unclipped text may cover the whole bitmap; clipped text only the part
    // of the box inside it.
    int64_t left = 0, top = 0, right = bitmap.width(), bottom = bitmap.height();
    if (!(flags & text_flags::no_clip)) {
        // An empty or inverted box draws nothing; the left edge is returned and the box's top is
        // reported as the last line.
        if (box.right <= x || box.bottom <= y) {
            if (last_line_top) *last_line_top = y;
            return x;
        }
        // The clip is the part of the box inside the bitmap; glyph positions below are made
        // relative to its top left.
        left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
        right = std::min<int64_t>(box.right, right), bottom = std::min<int64_t>(box.bottom, bottom);
    }
    SubBitmap clip_box(bitmap, saturate(left), saturate(top), saturate(std::max<int64_t>(right - left, 0)),
                       saturate(std::max<int64_t>(bottom - top, 0)));
    Bitmap& clip = flags & text_flags::no_clip ? bitmap : static_cast<Bitmap&>(clip_box);
    const int64_t clip_width = clip.width(), clip_height = clip.height();

    int64_t start_x = x, start_y = y;
    // Any of the low four flags aligns the whole text, measured with the built-in font. Centring
    // in a box from 0 to 100 with text 40 wide starts at 50 - 20 = 30.
    if (flags & 15) {
        const TextSize size = measure_text(nullptr, text);
        if (flags & text_flags::right) {
            start_x = int64_t{box.right} - size.width;
        } else if (flags & text_flags::center) {
            start_x = x + (int64_t{box.right} - x) / 2 - size.width / 2;
        }
        if (flags & text_flags::bottom) {
            start_y = int64_t{box.bottom} - size.height;
        } else if (flags & text_flags::vcenter) {
            start_y = y + (int64_t{box.bottom} - y) / 2 - size.height / 2;
        }
    }

    const int64_t cell = builtin_font::cell;
    int64_t pen_x, pen_y;
    walk_builtin(text, start_x, start_y, pen_x, pen_y, [&](int64_t px, int64_t py, uint8_t c) {
        const int64_t cx = px - left, cy = py - top;
        // A cell is skipped only when it lies wholly outside the clip; a cell overlapping it by a
        // pixel is drawn.
        if (cx <= -cell || cy <= -cell || cx >= clip_width || cy >= clip_height) return;
        draw_char(clip, static_cast<int32_t>(cx), static_cast<int32_t>(cy), c, colour, opacity, mode);
    });
    // After the walk the pen is just past the last character, on the last line's row.
    if (last_line_top) *last_line_top = pen_y;
    return pen_x;
}

}  // namespace

TextSize measure_text(CachedFont* font, std::string_view text) {
    TextSize size;
    if (font) {
        for_each_line(text, [&](std::string_view line) {
            TextBox box;
            // In measure mode with no bitmap, draw_text returns the line's height and leaves its
            // width in box.right.
            size.height += font->draw_text(nullptr, line, box, text_flags::measure | line_flags);
            size.width = std::max<int64_t>(size.width, box.right);
        });
        return size;
    }
    int64_t pen_x, pen_y;
    walk_builtin(text, 0, 0, pen_x, pen_y, [&](int64_t px, int64_t py, uint8_t) {
        // Only drawn cells count, so trailing blanks widen nothing. The height is the bottom of
        // the last row that holds a drawn cell.
        size.width = std::max(size.width, px + builtin_font::cell);
        size.height = py + builtin_font::cell;
    });
    return size;
}

int64_t render_text(Bitmap& bitmap, TextBox box, CachedFont* font, std::string_view text, uint32_t colour,
                    float opacity, int mode, uint32_t flags, int64_t* last_line_top) {
    if (!font) return render_builtin(bitmap, box, text, colour, opacity, mode, flags, last_line_top);
    // Colour and combine mode are set on the font once, before any line is drawn.
    font->set_text_color(colour);
    font->set_combine_mode(mode, opacity);
    int64_t end_x = box.left;
    for_each_line(text, [&](std::string_view line) {
        TextBox measured;
        // Each line is measured first, so after the loop end_x is the box's left plus the last
        // line's width.
        font->draw_text(nullptr, line, measured, text_flags::measure | line_flags);
        end_x = int64_t{box.left} + measured.right;
        // The caller's alignment and clip flags apply to each line separately, within the box
        // whose top moves down line by line.
        const int32_t height = font->draw_text(&bitmap, line, box, flags | line_flags);
        if (last_line_top) *last_line_top = box.top;
        // Saturating keeps the top inside int32 even after very many lines.
        box.top = saturate(int64_t{box.top} + height);
    });
    return end_x;
}

}  // namespace jsfx
