/*
 * Converts framebuffer rows of 0xAARRGGBB words into X image rows for a TrueColor visual's channel
 * masks, bits per pixel, byte order and row padding. convert_row takes the first path that fits
 * the format. For the native 32-bit layout it copies each word with the top byte set. For 16- or
 * 32-bit layouts whose channels are at most 8 bits wide it uses a fixed shift per channel.
 * Otherwise it scales each channel and writes the pixel byte by byte. Rows that need padding have
 * it zero-filled, and row_bytes gives the row length callers must allocate.
 */
#include "platform/x11/pixel_convert.h"

#include <bit>
#include <cstring>

namespace jsfx::x11 {

namespace {

// One 8-bit channel placed into a mask of any width and position.
struct Channel {
    // shift is the position of the mask's lowest set bit and bits is the mask's width; a zero mask
    // gives a channel that places nothing.
    explicit Channel(uint32_t mask)
        : shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask)) {}

    uint32_t place(uint32_t value8) const {
        if (bits == 0) return 0;
        // A narrower channel keeps the value's top bits, so 0xff in 5 bits is 0x1f. A wider
        // channel repeats the top bits at its low end, so 0xff in 10 bits is 0x3fc | 0x3 = 0x3ff
        // and full intensity stays full.
        const uint32_t scaled = bits <= 8 ? value8 >> (8 - bits)
                                          : (value8 << (bits - 8)) | (value8 >> (16 - bits > 0 ? 16 - bits : 0));
        return scaled << shift;
    }

    int shift;
    int bits;
};

// 32 bits, least significant byte first, with red, green and blue at the same bits as in the
// framebuffer.
bool is_native_xrgb(const PixelFormat& format) {
    return format.bits_per_pixel == 32 && !format.msb_first && format.red_mask == 0xff0000 &&
           format.green_mask == 0xff00 && format.blue_mask == 0xff;
}

// A layout of 16 or 32 bits per pixel whose channels are at most 8 bits
// wide: each channel is one shift down and one shift up, without branches,
// so whole rows go through the vector units.
struct NarrowLayout {
    // drop is how many low bits of the 8-bit value are lost; shift is where the channel starts in
    // the pixel.
    int red_drop, red_shift, green_drop, green_shift, blue_drop, blue_shift;
    // The bits of a 32-bit pixel outside the three masks, all set to one; zero for 16 bits.
    uint32_t unused;
};

// RGB565, for example, gives red drop 3 shift 11, green drop 2 shift 5 and blue drop 3 shift 0.
// 24-bit pixels and channels wider than 8 bits take the general path.
bool narrow(const PixelFormat& format, NarrowLayout& layout) {
    if (format.bits_per_pixel != 16 && format.bits_per_pixel != 32) return false;
    const Channel red(format.red_mask), green(format.green_mask), blue(format.blue_mask);
    if (red.bits > 8 || green.bits > 8 || blue.bits > 8) return false;
    const uint32_t masks = format.red_mask | format.green_mask | format.blue_mask;
    layout = {8 - red.bits,   red.shift,  8 - green.bits, green.shift,
              8 - blue.bits,  blue.shift, format.bits_per_pixel == 32 ? ~masks : 0u};
    return true;
}

template <typename Word, bool swap>
void convert_narrow(const NarrowLayout& l, const uint32_t* pixels, int32_t width, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        // In RGB565, pure red 0xffff0000 gives (0xff >> 3) << 11 = 0xf800.
        const uint32_t value = ((p >> 16 & 0xff) >> l.red_drop) << l.red_shift |
                               ((p >> 8 & 0xff) >> l.green_drop) << l.green_shift |
                               ((p & 0xff) >> l.blue_drop) << l.blue_shift | l.unused;
        // For 16-bit pixels the cast keeps only the low half, where all the channels lie.
        Word word = static_cast<Word>(value);
        if constexpr (swap && sizeof(Word) == 4) word = __builtin_bswap32(word);
        if constexpr (swap && sizeof(Word) == 2) word = __builtin_bswap16(word);
        // memcpy stores each word at any alignment without breaking aliasing rules.
        std::memcpy(out + static_cast<size_t>(x) * sizeof(Word), &word, sizeof(Word));
    }
}

void convert_narrow_row(const PixelFormat& format, const NarrowLayout& layout, const uint32_t* pixels, int32_t width,
                        uint8_t* out) {
    // Bytes are swapped when the server's order differs from the host's; an MSB-first image built
    // on a little-endian host swaps every word.
    const bool swap = format.msb_first != (std::endian::native == std::endian::big);
    if (format.bits_per_pixel == 32) {
        if (swap) convert_narrow<uint32_t, true>(layout, pixels, width, out);
        else convert_narrow<uint32_t, false>(layout, pixels, width, out);
    } else {
        if (swap) convert_narrow<uint16_t, true>(layout, pixels, width, out);
        else convert_narrow<uint16_t, false>(layout, pixels, width, out);
    }
}

}  // namespace

// 24-bit pixels are accepted because the general path writes each byte itself.
bool convertible(const PixelFormat& format) {
    const uint8_t bpp = format.bits_per_pixel;
    if (bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (format.scanline_pad != 8 && format.scanline_pad != 16 && format.scanline_pad != 32) return false;
    // All three masks must be nonzero, since a zero mask would leave its channel out of every
    // pixel.
    return format.red_mask && format.green_mask && format.blue_mask;
}

size_t row_bytes(const PixelFormat& format, int32_t width) {
    const size_t bits = static_cast<size_t>(width) * format.bits_per_pixel;
    const size_t pad = format.scanline_pad;
    // For example, 3 pixels at 24 bits with a 32-bit pad is 72 bits, rounded up to 96 bits, or 12
    // bytes.
    return (bits + pad - 1) / pad * (pad / 8);
}

void convert_row(const PixelFormat& format, const uint32_t* pixels, int32_t width, uint8_t* out) {
    if (is_native_xrgb(format)) {
        // The framebuffer's own layout: only the unused top byte is set
        // opaque, for visuals that read it as alpha.
        auto* words = reinterpret_cast<uint32_t*>(out);
        // A 32-bit row with a pad of at most 32 bits needs no padding, so none is written here.
        for (int32_t x = 0; x < width; ++x) words[x] = pixels[x] | 0xff000000u;
        return;
    }
    const int bytes = format.bits_per_pixel / 8;
    // For example, 3 pixels at 24 bits in a 12-byte row leave 3 padding bytes.
    const size_t padding = row_bytes(format, width) - static_cast<size_t>(width) * bytes;
    NarrowLayout layout{};
    if (narrow(format, layout)) {
        convert_narrow_row(format, layout, pixels, width, out);
        std::memset(out + static_cast<size_t>(width) * bytes, 0, padding);
        return;
    }
    const Channel red(format.red_mask), green(format.green_mask), blue(format.blue_mask);
    const uint32_t unused = format.bits_per_pixel == 32 ? ~(format.red_mask | format.green_mask | format.blue_mask) : 0;
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        const uint32_t value =
            red.place((p >> 16) & 0xff) | green.place((p >> 8) & 0xff) | blue.place(p & 0xff) | unused;
        uint8_t* dst = out + static_cast<size_t>(x) * bytes;
        for (int i = 0; i < bytes; ++i) {
            // MSB first puts the most significant byte at the lowest address; with 3 bytes the
            // shifts are 16, 8 and 0.
            const int shift = format.msb_first ? 8 * (bytes - 1 - i) : 8 * i;
            dst[i] = static_cast<uint8_t>(value >> shift);
        }
    }
    // Padding is zeroed so every byte of the image row is defined.
    std::memset(out + static_cast<size_t>(width) * bytes, 0, padding);
}

}  // namespace jsfx::x11
