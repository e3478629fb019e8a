#pragma once
// One font slot of gfx_setfont. Slots are created empty with the context and
// reused by every later definition of the same slot.
#include <cstdint>
#include <memory>
#include <string>

#include "jsfx/gfx/text/cached_font.h"

namespace jsfx {

// Style bits of FontSlot::flags beside the font effect flags (font_flags).
namespace font_slot_flags {
inline constexpr uint32_t bold = 1u << 24;
inline constexpr uint32_t italic = 1u << 25;
inline constexpr uint32_t underline = 1u << 26;
inline constexpr uint32_t styles = bold | italic | underline;
}  // namespace font_slot_flags

struct FontSlot {
    // Made on the slot's first definition and kept; null while never defined.
    std::unique_ptr<CachedFont> font;
    // Face name of the last definition, at most 127 bytes.
    std::string face;
    // Size in pixels of the last definition.
    int32_t size = 0;
    // Font flags of the last definition, plus bit 24 bold, 25 italic, 26 underline.
    uint32_t flags = 0;
    // Line height; 0 while undefined or when making the system font failed.
    int32_t height = 0;
};

}  // namespace jsfx
