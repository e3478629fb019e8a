#pragma once
// The installed fonts, as fontconfig finds them. Each gfx context loads its
// own font configuration (at its first font definition) and releases it with
// the context, so the plug-in neither depends on nor disturbs the host's use
// of fontconfig's process-wide configuration.
#include <memory>
#include <optional>
#include <string>

namespace jsfx {

// The font file that best matches a request, and the styles the file lacks.
struct FontMatch {
    std::string file;
    int index = 0;          // face within the file
    bool embolden = false;  // bold was asked for but the face is not bold
    bool oblique = false;   // italic was asked for but the face is upright
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The installed scalable font that fontconfig ranks best for the family
    // and style (so "Arial" finds a metric-compatible or at least a
    // sans-serif face); none when no font is installed or configured.
    std::optional<FontMatch> match(const std::string& family, bool bold, bool italic) const;

private:
    struct Config;
    std::unique_ptr<Config> config_;
};

}  // namespace jsfx
