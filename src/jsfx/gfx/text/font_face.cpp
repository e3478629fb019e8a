/*
 * Loads one font file chosen by FontLibrary into its own FreeType library and face, sizes it so
 * that one line has the requested pixel height, and renders characters into 0..255 coverage
 * bitmaps. create() opens the matched face, sets a shear transform for a synthesised italic and
 * records synthesised bold, then calls set_size, which fixes the line height, ascent and underline
 * rows in whole pixels. load() puts one glyph into the face's single glyph slot and yields its
 * rounded advance. advance() stops there, while render() goes on to rasterise that same slot and
 * convert it with copy_coverage.
 */
#include "jsfx/gfx/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "jsfx/gfx/text/font_library.h"

namespace jsfx {

namespace {

// Glyph images larger than this (in pixels) are dropped: no real glyph at
// max_font_pixels comes near it, only a broken font file.
constexpr int64_t max_glyph_pixels = int64_t{4} << 20;
// Slant of a synthesised italic, as a 16.16 shear (about 12 degrees).
constexpr FT_Fixed italic_shear = 0x366A;

// Characters that advance nothing and leave no ink: C0 and C1 controls.
bool is_control(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// Copies a rendered FreeType bitmap into 0..255 coverage.
bool copy_coverage(const FT_Bitmap& bitmap, GlyphBitmap& out) {
    // Held in 64 bits so the product w * h cannot overflow before it is compared with
    // max_glyph_pixels (4,194,304 pixels).
    const int64_t w = bitmap.width, h = bitmap.rows;
    if (w == 0 || h == 0 || w * h > max_glyph_pixels) return false;
    out.width = static_cast<int32_t>(w);
    out.height = static_cast<int32_t>(h);
    out.coverage.assign(static_cast<size_t>(w * h), 0);
    for (int64_t y = 0; y < h; ++y) {
        const unsigned char* src = bitmap.buffer + y * bitmap.pitch;
        uint8_t* dst = out.coverage.data() + y * w;
        for (int64_t x = 0; x < w; ++x) {
            switch (bitmap.pixel_mode) {
            // Mono bitmaps pack eight pixels per byte, highest bit first: for x = 10 the pixel is
            // bit 0x20 of byte 1.
            case FT_PIXEL_MODE_MONO: dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
            case FT_PIXEL_MODE_GRAY:
                // Other grey depths are stretched to 0..255: with 16 levels, 15 gives 255 and 8
                // gives 136. Fewer than two levels are passed through unscaled, which also avoids
                // dividing by zero.
                dst[x] = bitmap.num_grays == 256 || bitmap.num_grays < 2
                             ? src[x]
                             : static_cast<uint8_t>(src[x] * 255 / (bitmap.num_grays - 1));
                break;
            // Colour glyphs keep only their alpha byte as coverage.
            case FT_PIXEL_MODE_BGRA: dst[x] = src[x * 4 + 3]; break;
            // An unknown pixel mode rejects the whole glyph, possibly after some rows were filled;
            // render() then clears the partial result.
            default: return false;
            }
        }
    }
    return true;
}

}  // namespace

// Owns the FreeType handles; the destructor frees the face before the library that created it, and
// skips any handle that was never made.
struct FontFace::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool embolden = false;
    ~Handles() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

FontFace::FontFace(std::unique_ptr<Handles> handles, std::string file)
    : handles_(std::move(handles)), file_(std::move(file)) {}

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::create(const FontLibrary& library, const std::string& family, int32_t size,
                                           bool bold, bool italic, bool underline) {
    // The absolute value is taken in 64 bits so INT32_MIN has a magnitude too. A negative size is
    // treated like a positive one, and -2000 becomes 1024.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(size));
    const int32_t line_pixels =
        magnitude == 0 ? default_font_pixels : static_cast<int32_t>(std::min<int64_t>(magnitude, max_font_pixels));

    const std::optional<FontMatch> match = library.match(family, bold, italic);
    if (!match) return nullptr;
    auto handles = std::make_unique<Handles>();
    // Each face gets its own FreeType library. On any early return the Handles destructor frees
    // whatever has been created so far.
    if (FT_Init_FreeType(&handles->library) != 0) return nullptr;
    if (FT_New_Face(handles->library, match->file.c_str(), match->index, &handles->face) != 0) return nullptr;
    FT_Face face = handles->face;
    // Bitmap-only faces are refused, as are faces with no units per EM, because set_size scales
    // font units to pixels.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
    // The result is ignored, so a face without a Unicode map keeps the map FreeType already
    // selected.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    handles->embolden = match->embolden;
    if (match->oblique) {
        // The matrix maps x to x + shear * y and leaves y alone, so points above the baseline lean
        // right.
        FT_Matrix shear = {0x10000, italic_shear, 0, 0x10000};
        FT_Set_Transform(face, &shear, nullptr);
    }

    std::unique_ptr<FontFace> font(new FontFace(std::move(handles), match->file));
    font->underline_ = underline;
    if (!font->set_size(line_pixels)) return nullptr;
    return font;
}

bool FontFace::set_size(int32_t line_pixels) {
    FT_Face face = handles_->face;
    // A line is the font's Windows ascent plus descent where it has them (as
    // a font of that height is sized there), else its typographic ones.
    double ascender = face->ascender, descender = -static_cast<double>(face->descender);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascender = os2->usWinAscent;
        descender = os2->usWinDescent;
    }
    // With no usable vertical metrics, the line is split 80/20 of the EM into ascent and descent.
    if (ascender + descender <= 0) {
        ascender = 0.8 * face->units_per_EM;
        descender = 0.2 * face->units_per_EM;
    }
    const double units = ascender + descender;
    const double scale = line_pixels / units;  // pixels per font unit
    const auto em_26_6 = static_cast<FT_F26Dot6>(std::lround(scale * face->units_per_EM * 64.0));
    if (FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(em_26_6, 1), 72, 72) != 0) return false;

    line_height_ = line_pixels;
    // With the numbers above, ascent = lround(20 * 1800 / 2000) = 18.
    ascent_ = static_cast<int32_t>(std::lround(line_pixels * ascender / units));
    underline_thickness_ = std::max(1, static_cast<int32_t>(std::lround(face->underline_thickness * scale)));
    const int32_t below = static_cast<int32_t>(std::lround(-face->underline_position * scale));
    // The underline sits at least one row below the baseline, is at least one row thick and is
    // centred on its position. With position -150 and thickness 100 at scale 0.01, below = 2 and
    // thickness = 1, so the top is 18 + 2 - 0 = 20.
    underline_top_ = ascent_ + std::max(1, below) - underline_thickness_ / 2;
    return true;
}

bool FontFace::load(char32_t code, bool mono, int32_t& advance) {
    advance = 0;
    // Control characters never reach FreeType and keep an advance of 0.
    if (is_control(code)) return false;
    FT_Face face = handles_->face;
    const FT_Int32 target = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT;
    // A character missing from the charmap gives index 0, which loads the font's missing-glyph
    // shape.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT | target) != 0) return false;
    // Emboldening happens here, before the advance is read, so advance() and render() see the same
    // widened slot.
    if (handles_->embolden) FT_GlyphSlot_Embolden(face->glyph);
    // Rounds 26.6 units to the nearest pixel (672 gives 10) and clamps the result to 0..4096.
    advance = static_cast<int32_t>(std::clamp<FT_Pos>((face->glyph->advance.x + 32) >> 6, 0, 4 * max_font_pixels));
    return true;
}

int32_t FontFace::advance(char32_t code, bool mono) {
    int32_t advance;
    // A failed load is ignored because load() has already set the advance to 0.
    load(code, mono, advance);
    return advance;
}

GlyphBitmap FontFace::render(char32_t code, bool mono) {
    GlyphBitmap glyph;
    if (!load(code, mono, glyph.advance)) return glyph;
    FT_GlyphSlot slot = handles_->face->glyph;
    // Glyphs that arrive as bitmaps, such as embedded strikes, are used as they are; outlines are
    // rasterised two-level or 8-bit grey.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) {
        return glyph;
    }
    // An empty image, such as a blank, is refused here, so the glyph keeps its advance but has no
    // ink.
    if (!copy_coverage(slot->bitmap, glyph)) {
        glyph.width = glyph.height = 0;
        glyph.coverage.clear();
        return glyph;
    }
    glyph.left = slot->bitmap_left;
    // bitmap_top counts rows above the baseline; subtracting it from the ascent gives rows from
    // the line's top, e.g. 18 - 14 = 4.
    glyph.top = ascent_ - slot->bitmap_top;
    return glyph;
}

}  // namespace jsfx
