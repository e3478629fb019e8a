/*
 * Parses a RIFF/WAVE file from memory. walk_chunks records the last fmt and data chunks, and
 * read_wave checks that format against the supported tags, bit depths and caps. decode then
 * converts each sample of each frame to float precision in interleaved order.
 */
#include "jsfx/wave_reader.h"

#include <cstring>

#include "jsfx/convert.h"

namespace jsfx {

namespace {

constexpr uint16_t tag_pcm = 1;
constexpr uint16_t tag_float = 3;
constexpr uint16_t tag_extensible = 0xFFFE;

// Little-endian reads; the caller keeps p within the buffer.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct Format {
    bool found = false;
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t block_align = 0;
    uint16_t bits = 0;
};

struct Layout {
    Format format;
    bool has_data = false;
    uint64_t data_offset = 0;
    uint64_t data_size = 0;
};

Format read_fmt(const uint8_t* d, uint64_t size) {
    Format f;
    f.found = true;
    // The fmt fields in order: tag, channels and rate, then the block alignment at 12 and the bit
    // depth at 14, with the byte rate skipped.
    f.tag = u16(d);
    f.channels = u16(d + 2);
    f.rate = u32(d + 4);
    f.block_align = u16(d + 12);
    f.bits = u16(d + 14);
    // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID starts with the real tag.
    if (size >= 40 && f.tag == tag_extensible) f.tag = u16(d + 24);
    return f;
}

// Walks the chunks in 64-bit arithmetic, so no size can wrap a position.
bool walk_chunks(const uint8_t* data, uint64_t size, Layout& layout) {
    // Chunks begin after the 12-byte RIFF header that read_wave has checked.
    uint64_t pos = 12;
    // A trailing fragment shorter than a chunk header ends the walk without an error.
    while (pos + 8 <= size) {
        const uint8_t* id = data + pos;
        const uint64_t chunk_size = u32(data + pos + 4);
        const uint64_t start = pos + 8;
        // start ≤ size holds here, so size - start cannot wrap.
        if (chunk_size > size - start) return false;  // truncated chunk
        if (std::memcmp(id, "fmt ", 4) == 0 && chunk_size >= 16) {
            // A later fmt or data chunk replaces an earlier one; fmt chunks under 16 bytes are
            // ignored.
            layout.format = read_fmt(data + start, chunk_size);
        } else if (std::memcmp(id, "data", 4) == 0) {
            layout.has_data = true;
            layout.data_offset = start;
            layout.data_size = chunk_size;
        }
        pos = start + chunk_size + (chunk_size & 1);  // chunks are padded to even sizes
    }
    return true;
}

bool supported(const Format& f) {
    if (f.tag == tag_pcm) return f.bits == 16 || f.bits == 24 || f.bits == 32;
    if (f.tag == tag_float) return f.bits == 32 || f.bits == 64;
    return false;
}

// Every sample is taken to 32-bit float precision, as the general decoder delivers it.
double decode(const uint8_t* p, const Format& f) {
    if (f.tag == tag_float) {
        if (f.bits == 32) {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        double v;
        std::memcpy(&v, p, 8);
        return to_float(v);
    }
    switch (f.bits) {
    case 16:
        // The most negative value maps to exactly -1.0: -32768 × 2^-15.
        return static_cast<float>(static_cast<int16_t>(u16(p)) * 0x1p-15);
    case 24: {
        // The three bytes go to the top of a 32-bit word, and an arithmetic shift brings them down
        // sign-extended; e.g. FF FF FF gives -1, scaled to -2^-23.
        const int32_t v = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24)) >> 8;
        return static_cast<float>(v * 0x1p-23);
    }
    default:
        return static_cast<float>(static_cast<int32_t>(u32(p)) * 0x1p-31);
    }
}

}  // namespace

std::optional<AudioFile> read_wave(const uint8_t* data, size_t size) {
    if (size < 44 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Layout layout;
    if (!walk_chunks(data, size, layout)) return std::nullopt;
    const Format& f = layout.format;
    if (!layout.has_data || !f.found || f.channels < 1 || f.channels > max_audio_channels || f.rate == 0 ||
        f.rate > static_cast<uint32_t>(INT32_MAX) || f.block_align == 0 || !supported(f) ||
        f.block_align < (f.bits / 8) * f.channels)
        return std::nullopt;
    // A partial trailing frame is dropped.
    const uint64_t frames = layout.data_size / f.block_align;
    if (frames > static_cast<uint64_t>(max_audio_samples / f.channels)) return std::nullopt;

    AudioFile file;
    file.channels = f.channels;
    file.sample_rate = static_cast<int32_t>(f.rate);
    file.samples.resize(frames * f.channels);
    const uint32_t bytes = f.bits / 8;
    double* out = file.samples.data();
    for (uint64_t frame = 0; frame < frames; ++frame) {
        // walk_chunks keeps the data chunk within size, so every frame read stays inside the
        // buffer.
        const uint8_t* p = data + layout.data_offset + frame * f.block_align;
        for (uint32_t c = 0; c < f.channels; ++c, p += bytes) *out++ = decode(p, f);
    }
    return file;
}

}  // namespace jsfx
