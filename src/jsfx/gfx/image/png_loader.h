#pragma once
// PNG decoding for gfx_loadimg: PNG data held in memory (the signature is
// required; other formats are refused) to 8-bit RGBA pixels.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace jsfx {

// Longest image side in pixels, for loaded and sized images alike.
inline constexpr int32_t max_image_side = 8192;
// Largest PNG file decoded; larger data is refused without being read.
inline constexpr size_t max_png_bytes = size_t{64} << 20;

struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    // Pixel words A << 24 | R << 16 | G << 8 | B, not premultiplied, row by
    // row from the top.
    std::vector<uint32_t> pixels;
};

// Decodes PNG bytes; 16-bit channels keep their high bytes, palette, grey
// and missing alpha are expanded. Null for data that is not a PNG, is
// damaged, is larger than max_png_bytes, has a side above max_image_side or
// more than max_pixels pixels (refused from its header, before decoding).
std::optional<DecodedImage> decode_png(const uint8_t* data, size_t size,
                                       int64_t max_pixels = int64_t{max_image_side} * max_image_side);

}  // namespace jsfx
