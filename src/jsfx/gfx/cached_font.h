#pragma once
// A system font with its glyphs cached, owned by a font slot.

namespace jsfx {

class CachedFont {
public:
    CachedFont() = default;
    CachedFont(const CachedFont&) = delete;
    CachedFont& operator=(const CachedFont&) = delete;
};

}  // namespace jsfx
