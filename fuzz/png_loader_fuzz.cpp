// libFuzzer target for the PNG loader behind gfx_loadimg: any bytes either
// decode to an image within the size limits or are refused.
#include <cstdint>
#include <cstdlib>

#include "jsfx/gfx/image/png_loader.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<jsfx::DecodedImage> image = jsfx::decode_png(data, size);
    if (!image) return 0;
    check(image->width >= 1 && image->width <= jsfx::max_image_side);
    check(image->height >= 1 && image->height <= jsfx::max_image_side);
    check(image->pixels.size() == static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
    // Every PNG starts with its 8-byte signature.
    check(size >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G');
    return 0;
}
