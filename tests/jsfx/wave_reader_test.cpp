/*
 * Checks the WAVE parser `read_wave` against libsndfile. Files that libsndfile writes in each
 * format the parser takes must come back with the same channels, rate and samples, equal bit for
 * bit to libsndfile's float decoding. Formats the parser refuses must stay refused and reach the
 * same samples through `load_audio_file`. `WaveBuilder` assembles RIFF bytes by hand for cases
 * libsndfile never writes: odd-sized chunks, full-scale samples, repeated or short data chunks,
 * and malformed headers that must be rejected. Every parse goes through `parse`, which hands a
 * byte vector to `read_wave`.
 */
#include "jsfx/wave_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "jsfx/audio_file.h"
#include "jsfx/sndfile_fixture.h"
#include "support/test_paths.h"

namespace jsfx {
namespace {

using test::read_bytes;
using test::read_sound_file;
using test::test_signal;
using test::write_sound_file;

// Builds RIFF/WAVE bytes chunk by chunk, for layouts libsndfile does not write.
class WaveBuilder {
public:
    // The RIFF size is written as 0 here and filled in by `bytes()` once the whole length is
    // known.
    WaveBuilder() { append("RIFF"), put32(0), append("WAVE"); }

    // Writes a plain 16-byte fmt chunk with no extension; the byte rate is derived as rate *
    // block_align, e.g. 8000 Hz with a 4-byte block gives 32000.
    WaveBuilder& fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align, uint16_t bits) {
        chunk("fmt ", 16);
        put16(tag), put16(channels), put32(rate), put32(rate * block_align), put16(block_align), put16(bits);
        return *this;
    }
    // A chunk header with any size, followed by `body` (and a pad byte when odd).
    WaveBuilder& chunk(const char* id, uint32_t size, const std::vector<uint8_t>& body = {}) {
        // The size is written as given, not taken from `body`, so a test can declare a size the
        // bytes do not back, such as 0xFFFFFFFF with an empty body.
        append(id), put32(size);
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        // A pad byte keeps the next chunk on an even offset, as RIFF requires; a 3-byte body takes
        // 4 bytes in the file.
        if (!body.empty() && body.size() % 2) bytes_.push_back(0);
        return *this;
    }
    WaveBuilder& data(const std::vector<uint8_t>& body) { return chunk("data", static_cast<uint32_t>(body.size()), body); }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b = bytes_;
        // The RIFF size counts everything after the "RIFF" id and the size field, hence the 8. The
        // copy leaves the builder able to add more chunks.
        const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
        std::memcpy(b.data() + 4, &riff, 4);
        return b;
    }

private:
    void append(const char* s) { bytes_.insert(bytes_.end(), s, s + 4); }
    // Fields are stored low byte first, as RIFF stores them.
    void put16(uint16_t v) { bytes_.push_back(v & 0xFF), bytes_.push_back(v >> 8); }
    void put32(uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); }
    std::vector<uint8_t> bytes_;
};

std::optional<AudioFile> parse(const std::vector<uint8_t>& b) { return read_wave(b.data(), b.size()); }

// Equal to libsndfile's own float decoding, bit for bit, and of float precision.
void expect_same_samples(const std::vector<double>& ours, const std::vector<float>& reference) {
    // The sizes must match before indexing; ASSERT ends the helper on a mismatch.
    ASSERT_EQ(ours.size(), reference.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const float f = static_cast<float>(ours[i]);
        // The first check compares bit patterns with libsndfile's float, so it also tells -0.0
        // from 0.0. The second requires the double to be exactly a float, so the parser adds no
        // precision beyond float.
        if (std::memcmp(&f, &reference[i], sizeof f) != 0 || static_cast<double>(f) != ours[i]) {
            // Every mismatch is counted, but only the first five are reported, to keep the output
            // short.
            if (++mismatches <= 5) ADD_FAILURE() << "sample " << i << ": " << ours[i] << " vs " << reference[i];
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

struct FormatCase {
    const char* name;
    int format;
    int channels;
};

class WaveFormats : public testing::TestWithParam<FormatCase> {
protected:
    test::TempDir dir;
};

TEST_P(WaveFormats, ParserDecodesAsLibsndfileDoes) {
    const FormatCase& c = GetParam();
    const std::string path = dir.str() + "/in.wav";
    // Each format gets 1000 frames of the ramp at 44100 Hz, written by libsndfile and then decoded
    // by libsndfile as the reference.
    write_sound_file(path, c.format, c.channels, 44100, test_signal(1000, c.channels));
    const auto reference = read_sound_file(path);

    const auto file = parse(read_bytes(path));
    ASSERT_TRUE(file.has_value()) << "the WAVE parser refused " << c.name;
    EXPECT_EQ(file->channels, c.channels);
    EXPECT_EQ(file->sample_rate, 44100);
    // A freshly parsed file starts at position 0.
    EXPECT_EQ(file->position, 0u);
    expect_same_samples(file->samples, reference.samples);
}

// Each instance is named after the case's `name` field, e.g.
// Formats/WaveFormats.ParserDecodesAsLibsndfileDoes/pcm24.
INSTANTIATE_TEST_SUITE_P(
    Formats, WaveFormats,
    testing::Values(FormatCase{"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
                    FormatCase{"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1},
                    FormatCase{"pcm32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2},
                    FormatCase{"float32", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
                    FormatCase{"float64", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1},
                    FormatCase{"extensible_pcm24", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 3},
                    FormatCase{"extensible_float64", SF_FORMAT_WAVEX | SF_FORMAT_DOUBLE, 2}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

class WaveFallback : public testing::TestWithParam<FormatCase> {
protected:
    test::TempDir dir;
};

// Files the parser does not take are decoded by libsndfile, unchanged.
TEST_P(WaveFallback, DecodedByTheGeneralDecoder) {
    const FormatCase& c = GetParam();
    const std::string path = dir.str() + "/in." + c.name;
    write_sound_file(path, c.format, c.channels, 32000, test_signal(3000, c.channels));
    const auto reference = read_sound_file(path);

    // The parser must refuse these bytes; `load_audio_file` must still decode them. The lossy Ogg
    // case can still match exactly, since the reference is libsndfile's own decoding of the same
    // file.
    EXPECT_FALSE(parse(read_bytes(path)).has_value());
    const auto file = load_audio_file(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->channels, c.channels);
    EXPECT_EQ(file->sample_rate, 32000);
    expect_same_samples(file->samples, reference.samples);
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveFallback,
                         testing::Values(FormatCase{"wav8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2},
                                         FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2},
                                         FormatCase{"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1},
                                         FormatCase{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(WaveReader, SkipsThePadByteOfAnOddSizedChunk) {
    test::TempDir dir;
    const std::string path = dir.str() + "/in.wav";
    write_sound_file(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, test_signal(200, 2));
    const auto reference = read_sound_file(path);

    // Put a 3-byte chunk (plus its pad byte) in front of "data".
    std::vector<uint8_t> b = read_bytes(path);
    // This finds the first "data" bytes in the file libsndfile wrote; the new chunk goes directly
    // in front of them.
    const auto data_at = std::search(b.begin(), b.end(), "data", "data" + 4);
    ASSERT_NE(data_at, b.end());
    // The bytes are the id "odd ", size 3 in little-endian order, three body bytes and the pad
    // byte, 12 bytes in all.
    const std::vector<uint8_t> odd = {'o', 'd', 'd', ' ', 3, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0};
    b.insert(data_at, odd.begin(), odd.end());
    // The insert grew the file by 12 bytes, so the RIFF size is rewritten to the new length minus
    // 8.
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);

    const auto file = parse(b);
    ASSERT_TRUE(file.has_value());
    expect_same_samples(file->samples, reference.samples);
}

TEST(WaveReader, DecodesFullScaleValues) {
    struct Case {
        uint16_t tag, bits;
        std::vector<uint8_t> sample;
        double expected;
    };
    // 1 - 2^-53 rounds to 1.0 at float precision, so the 64-bit float case expects exactly 1.0.
    const double largest_double_below_one = std::nextafter(1.0, 0.0);
    std::vector<uint8_t> f64(8);
    std::memcpy(f64.data(), &largest_double_below_one, 8);
    // Integer PCM is scaled by 2^(bits-1). For 16 bits, 0x8000 is -32768, giving -1.0, and 0x7FFF
    // gives 32767/32768. For 24 bits, the value 1 gives 2^-23. IEEE bits 0x3FC00000 are 1.5, which
    // shows float input above 1 passes unclipped.
    const Case cases[] = {
        {1, 16, {0x00, 0x80}, -1.0},
        {1, 16, {0xFF, 0x7F}, 32767.0 / 32768.0},
        {1, 24, {0x00, 0x00, 0x80}, -1.0},
        {1, 24, {0x01, 0x00, 0x00}, 0x1p-23},
        {1, 32, {0xFF, 0xFF, 0xFF, 0x7F}, 1.0},  // 2^31 - 1 rounds up at float precision
        {1, 32, {0x00, 0x00, 0x00, 0x80}, -1.0},
        {3, 32, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
        {3, 64, f64, 1.0},
    };
    for (const Case& c : cases) {
        // Each case is a mono 8000 Hz file of one sample, with the block align equal to the
        // sample's byte width.
        const auto bytes = WaveBuilder().fmt(c.tag, 1, 8000, c.bits / 8, c.bits).data(c.sample).bytes();
        const auto file = parse(bytes);
        ASSERT_TRUE(file.has_value()) << "tag " << c.tag << " bits " << c.bits;
        ASSERT_EQ(file->samples.size(), 1u);
        EXPECT_EQ(file->samples[0], c.expected) << "tag " << c.tag << " bits " << c.bits;
    }
}

TEST(WaveReader, AcceptsShortDataAndTheLastDataChunk) {
    // Shorter than one block: the file opens with no samples.
    auto file = parse(WaveBuilder().fmt(1, 2, 8000, 4, 16).data({1, 2, 3}).bytes());
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->samples.empty());

    // A later "data" chunk replaces an earlier one; a wider block align skips padding bytes.
    file = parse(WaveBuilder().fmt(1, 1, 8000, 4, 16).data({0, 0x40, 9, 9}).data({0, 0xC0, 9, 9, 0, 0x20, 9, 9}).bytes());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->samples, (std::vector<double>{-0.5, 0.25}));
}

TEST(WaveReader, GivesUpOnMalformedOrUnsupportedFiles) {
    const std::vector<uint8_t> one_block = {0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto rewrite = [](std::vector<uint8_t> b, size_t at, const char* four) {
        std::memcpy(b.data() + at, four, 4);
        return b;
    };
    // The good file is 48 bytes: a 12-byte RIFF header, a 24-byte fmt chunk, an 8-byte data header
    // and one 4-byte block.
    const auto good = WaveBuilder().fmt(1, 2, 8000, 4, 16).data(one_block).bytes();
    ASSERT_TRUE(parse(good).has_value());
    // The first 43 bytes, one short of the 44-byte minimum the case name states.
    std::vector<uint8_t> too_short(good.begin(), good.begin() + 43);
    std::vector<uint8_t> truncated_data = good;
    // With the last byte dropped, the data chunk declares 4 bytes while only 3 remain.
    truncated_data.pop_back();

    // A junk body starts at offset 44, so a size of 0xFFFFFFF8 wraps a 32-bit position to 44 - 8 =
    // 36, the junk chunk's own header. The 65-channel case has a block align of 130, consistent
    // with 16 bits per channel, so only the channel count is out of range.
    const Case cases[] = {
        {"not RIFF", rewrite(good, 0, "RIFX")},
        {"not WAVE", rewrite(good, 8, "AVI ")},
        {"under 44 bytes", too_short},
        {"data runs past the end", truncated_data},
        // 0xFFFFFFFF (and sizes that would wrap a 32-bit position back into
        // the file) must read as running past the end.
        {"chunk size 0xFFFFFFFF", WaveBuilder().fmt(1, 2, 8000, 4, 16).chunk("junk", 0xFFFFFFFF).data(one_block).bytes()},
        {"chunk size wrapping a 32-bit position",
         WaveBuilder().fmt(1, 2, 8000, 4, 16).chunk("junk", 0xFFFFFFF8).data(one_block).bytes()},
        {"no data chunk", WaveBuilder().fmt(1, 2, 8000, 4, 16).chunk("junk", 4, one_block).bytes()},
        {"no fmt chunk", WaveBuilder().chunk("junk", 16, std::vector<uint8_t>(16)).data(one_block).bytes()},
        {"0 channels", WaveBuilder().fmt(1, 0, 8000, 4, 16).data(one_block).bytes()},
        {"65 channels", WaveBuilder().fmt(1, 65, 8000, 130, 16).data(std::vector<uint8_t>(130)).bytes()},
        {"rate 0", WaveBuilder().fmt(1, 2, 0, 4, 16).data(one_block).bytes()},
        {"block align 0", WaveBuilder().fmt(1, 2, 8000, 0, 16).data(one_block).bytes()},
        {"block align too small", WaveBuilder().fmt(1, 2, 8000, 3, 16).data(one_block).bytes()},
        {"8-bit PCM", WaveBuilder().fmt(1, 2, 8000, 2, 8).data(one_block).bytes()},
        {"20-bit PCM", WaveBuilder().fmt(1, 1, 8000, 3, 20).data({0, 0, 0, 0, 0, 0}).bytes()},
        {"16-bit float", WaveBuilder().fmt(3, 2, 8000, 4, 16).data(one_block).bytes()},
        {"ADPCM", WaveBuilder().fmt(2, 2, 8000, 4, 16).data(one_block).bytes()},
        {"extensible tag in a 16-byte fmt", WaveBuilder().fmt(0xFFFE, 2, 8000, 4, 16).data(one_block).bytes()},
    };
    // Every malformed or unsupported case must give an empty optional; the failure message names
    // the case.
    for (const Case& c : cases) EXPECT_FALSE(parse(c.bytes).has_value()) << c.name;
}

}  // namespace
}  // namespace jsfx
