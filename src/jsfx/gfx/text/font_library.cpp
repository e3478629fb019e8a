/*
 * Asks a fontconfig configuration owned by this object for the best scalable font for a family and
 * style, and reports which of the requested styles the chosen face lacks. Config loads the
 * configuration and fonts once at construction and destroys them with the library. match() builds
 * a pattern, applies substitutions, matches it, and reads back the file, face index, weight, slant
 * and embolden hint.
 */
#include "jsfx/gfx/text/font_library.h"

#include <fontconfig/fontconfig.h>

namespace jsfx {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

struct FontLibrary::Config {
    // May yield null, in which case every match() returns none.
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Config() {
        if (config) FcConfigDestroy(config);
    }
};

FontLibrary::FontLibrary() : config_(std::make_unique<Config>()) {}

FontLibrary::~FontLibrary() = default;

std::optional<FontMatch> FontLibrary::match(const std::string& family, bool bold, bool italic) const {
    FcConfig* config = config_->config;
    Pattern pattern(FcPatternCreate());
    if (!config || !pattern) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Configured substitutions must run before the default ones, and both must run before
    // FcFontMatch.
    if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return std::nullopt;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!found || result != FcResultMatch || FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch ||
        !file) {
        return std::nullopt;
    }
    FontMatch match;
    match.file = reinterpret_cast<const char*>(file);
    // Lookups that fail leave the defaults in place, such as face index 0.
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &match.index);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcBool embolden = FcFalse;
    FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found.get(), FC_SLANT, 0, &slant);
    FcPatternGetBool(found.get(), FC_EMBOLDEN, 0, &embolden);
    // Bold is synthesised when it was asked for and fontconfig requests emboldening or the face is
    // lighter than demibold.
    match.embolden = bold && (embolden || weight < FC_WEIGHT_DEMIBOLD);
    // Only an upright face gets a synthesised slant; an oblique face already counts as slanted.
    match.oblique = italic && slant == FC_SLANT_ROMAN;
    return match;
}

}  // namespace jsfx
