#include "jsfx/gfx/image/png_loader.h"

#include <climits>
#include <cstring>
#include <memory>

namespace {

// The decoder copies empty chunks from a null buffer; copying nothing needs
// no pointer, so such a copy is skipped instead of handing memcpy a null.
void* copy_bytes(void* to, const void* from, size_t n) { return n == 0 ? to : std::memcpy(to, from, n); }

}  // namespace

// The decoder is compiled here, for PNG only and with its functions kept
// private to this file. Its dimension limit refuses oversized images while
// reading the header, before any pixel memory is allocated.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 8192
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define memcpy copy_bytes
#include <stb/stb_image.h>
#undef memcpy
#pragma GCC diagnostic pop

namespace jsfx {

static_assert(STBI_MAX_DIMENSIONS == max_image_side);
static_assert(max_png_bytes <= INT_MAX, "the decoder takes an int length");

namespace {

struct StbiFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

uint32_t big_endian_32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// Every chunk up to IEND lies within the data. The decoder sizes its buffers
// from the declared chunk lengths before reading them, so a length beyond
// the data would make it allocate for bytes that are not there.
bool chunks_fit(const uint8_t* data, size_t size) {
    constexpr size_t signature = 8, framing = 12;  // length, type, CRC
    for (size_t pos = signature; size - pos >= framing;) {
        const uint32_t length = big_endian_32(data + pos);
        if (length > size - pos - framing) return false;
        const bool last = std::memcmp(data + pos + 4, "IEND", 4) == 0;
        pos += framing + length;
        if (last) return true;
    }
    return false;
}

}  // namespace

std::optional<DecodedImage> decode_png(const uint8_t* data, size_t size, int64_t max_pixels) {
    if (!data || size < 8 || size > max_png_bytes || !chunks_fit(data, size)) return std::nullopt;
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return std::nullopt;
    if (width < 1 || height < 1 || width > max_image_side || height > max_image_side ||
        int64_t{width} * height > max_pixels) {
        return std::nullopt;
    }
    std::unique_ptr<stbi_uc, StbiFree> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (!rgba || width < 1 || height < 1 || width > max_image_side || height > max_image_side) {
        return std::nullopt;
    }

    DecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const stbi_uc* p = rgba.get();
    for (uint32_t& pixel : image.pixels) {
        pixel = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                static_cast<uint32_t>(p[1]) << 8 | p[2];
        p += 4;
    }
    return image;
}

}  // namespace jsfx
