#pragma once
// A system font for text drawing: the installed font that best matches a
// face name, loaded with FreeType at one pixel size. This is the drawing
// layer's CreateFont; CachedFont draws with it and caches its glyphs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jsfx {

class FontLibrary;

// Line heights of system fonts are limited to this many pixels; a larger
// requested size draws at this size (the font slot keeps the size asked for).
inline constexpr int32_t max_font_pixels = 1024;
// Line height of a font requested with size 0.
inline constexpr int32_t default_font_pixels = 12;

// One rendered character: its coverage (0..255 per pixel) placed relative to
// the pen position on the line's top edge.
struct GlyphBitmap {
    int32_t advance = 0;  // pen advance in whole pixels
    int32_t left = 0;     // first coverage column, from the pen
    int32_t top = 0;      // first coverage row, from the line's top
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;  // width * height, row by row
};

class FontFace {
public:
    // The library's best match for `family`, sized so that one line (ascent
    // plus descent) is |size| pixels, at most max_font_pixels; size 0 gives
    // default_font_pixels. Bold and italic pick those styles, synthesising
    // them when the family lacks them. Null when no installed font can be
    // loaded.
    static std::unique_ptr<FontFace> create(const FontLibrary& library, const std::string& family, int32_t size,
                                            bool bold, bool italic, bool underline);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int32_t line_height() const { return line_height_; }
    // Baseline, from the line's top.
    int32_t ascent() const { return ascent_; }
    bool underline() const { return underline_; }
    // Rows of the underline, from the line's top.
    int32_t underline_top() const { return underline_top_; }
    int32_t underline_thickness() const { return underline_thickness_; }
    // File of the matched font.
    const std::string& file() const { return file_; }

    // Renders one character (anti-aliased, or two-level when mono). A
    // character the font lacks gets the font's missing-glyph shape; control
    // characters have neither ink nor advance.
    GlyphBitmap render(char32_t code, bool mono);
    // The advance render() gives the character, without rendering it.
    int32_t advance(char32_t code, bool mono);

private:
    struct Handles;
    FontFace(std::unique_ptr<Handles> handles, std::string file);
    bool set_size(int32_t line_pixels);
    // Loads the character's outline into the face's glyph slot.
    bool load(char32_t code, bool mono, int32_t& advance);

    std::unique_ptr<Handles> handles_;
    std::string file_;
    int32_t line_height_ = 0;
    int32_t ascent_ = 0;
    bool underline_ = false;
    int32_t underline_top_ = 0;
    int32_t underline_thickness_ = 1;
};

}  // namespace jsfx
