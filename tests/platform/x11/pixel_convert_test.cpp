// Framebuffer rows into X images of every TrueColor layout the window may
// meet, and plain put-image requests split below the server's limit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/image_presenter.h"
#include "platform/x11/pixel_convert.h"

namespace jsfx::x11 {
namespace {

using Bytes = std::vector<uint8_t>;

// Every layout converts the same two pixels. For xrgb, 0x80123456 becomes 56 34 12, then ff in the
// unused byte. For 565, the channels 0x12, 0x34 and 0x56 keep their top 5, 6 and 5 bits, giving
// 0x11aa, stored as aa 11.
TEST(PixelConvert, EveryLayoutGetsTheSameColours) {
    struct Case {
        const char* name;
        PixelFormat format;
        Bytes expected;  // 0x80123456 then 0x00ffffff (alpha never matters), then row padding
    };
    const Case cases[] = {
        {"xrgb", {24, 32, 32, false, 0xff0000, 0xff00, 0xff}, {0x56, 0x34, 0x12, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {"xbgr", {24, 32, 32, false, 0xff, 0xff00, 0xff0000}, {0x12, 0x34, 0x56, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {"xrgb msb", {24, 32, 32, true, 0xff0000, 0xff00, 0xff}, {0xff, 0x12, 0x34, 0x56, 0xff, 0xff, 0xff, 0xff}},
        {"565", {16, 16, 32, false, 0xf800, 0x07e0, 0x1f}, {0xaa, 0x11, 0xff, 0xff}},
        {"565 msb", {16, 16, 32, true, 0xf800, 0x07e0, 0x1f}, {0x11, 0xaa, 0xff, 0xff}},
        {"555", {15, 16, 32, false, 0x7c00, 0x03e0, 0x1f}, {0xca, 0x08, 0xff, 0x7f}},
        {"packed 24", {24, 24, 32, false, 0xff0000, 0xff00, 0xff}, {0x56, 0x34, 0x12, 0xff, 0xff, 0xff, 0, 0}},
        {"10 bit", {30, 32, 32, false, 0x3ff00000, 0xffc00, 0x3ff}, {0x59, 0x41, 0x83, 0xc4, 0xff, 0xff, 0xff, 0xff}},
    };
    const uint32_t pixels[] = {0x80123456, 0x00ffffff};
    for (const Case& c : cases) {
        ASSERT_TRUE(convertible(c.format)) << c.name;
        ASSERT_EQ(row_bytes(c.format, 2), c.expected.size()) << c.name;
        // Starting the output at 0xee makes any byte left unwritten fail the comparison, so the
        // packed 24 case shows that its two padding bytes are zeroed.
        Bytes out(c.expected.size(), 0xee);
        convert_row(c.format, pixels, 2, out.data());
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// The usual visual's rows go through vector code: every width (whole
// vectors and every remainder) and every start of the buffers within a
// vector gets each pixel made opaque and nothing written past the row.
TEST(PixelConvert, TheFramebuffersOwnLayoutIsMadeOpaqueAtEveryWidthAndOffset) {
    const PixelFormat xrgb{24, 32, 32, false, 0xff0000, 0xff00, 0xff};
    constexpr int32_t max_width = 70;
    constexpr size_t max_offset = 8;
    std::vector<uint32_t> source(max_width + max_offset);
    // An odd multiplier gives every index a different 32-bit value with varied top bytes.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint32_t>(i * 0x9e3779b9u);
    for (int32_t width = 1; width <= max_width; ++width) {
        for (size_t offset = 0; offset < max_offset; ++offset) {
            // Spare words on both sides, all set to 0xeeeeeeee, expose any write before or past
            // the row.
            std::vector<uint32_t> out(max_width + 2 * max_offset, 0xeeeeeeee);
            // Source and destination share the offset, so output word i must equal source[i] with
            // its top byte forced to 0xff.
            convert_row(xrgb, source.data() + offset, width, reinterpret_cast<uint8_t*>(out.data() + offset));
            for (size_t i = 0; i < out.size(); ++i) {
                const bool inside = i >= offset && i < offset + width;
                const uint32_t expected = inside ? source[i] | 0xff000000u : 0xeeeeeeeeu;
                ASSERT_EQ(out[i], expected) << "width " << width << ", offset " << offset << ", pixel " << i;
            }
        }
    }
}

TEST(PixelConvert, LayoutsThatCannotBeShownAreRefused) {
    EXPECT_FALSE(convertible({8, 8, 32, false, 0xe0, 0x1c, 0x03}));
    EXPECT_FALSE(convertible({24, 32, 32, false, 0, 0, 0}));  // a visual without masks (pseudo-colour)
    EXPECT_FALSE(convertible({24, 32, 64, false, 0xff0000, 0xff00, 0xff}));
}

// With stride 100 and limit 324, three rows fit (24 + 300), so ten rows go as 3, 3, 3 and 1; a
// limit one lower allows two rows per chunk and five chunks. With limit 50 no row fits, yet each
// row still goes alone, so the size check applies only to chunks of several rows. Height 0 gives
// no chunks.
TEST(RowChunks, EveryRequestStaysBelowTheLimit) {
    struct Case {
        size_t stride;
        int32_t height;
        uint32_t limit;
        size_t chunks;
    };
    for (const Case& c : {Case{2200, 440, 16u << 20, 1}, Case{2200, 440, 262140, 4}, Case{100, 10, 24 + 300, 4},
                          Case{100, 10, 24 + 299, 5}, Case{100, 3, 50, 3}, Case{100, 0, 1000, 0}}) {
        // For stride 2200 and limit 262140, 119 rows fit in each chunk, so 440 rows need 4 chunks.
        const std::vector<RowChunk> chunks = row_chunks(c.stride, c.height, c.limit);
        EXPECT_EQ(chunks.size(), c.chunks) << c.limit;
        int32_t next = 0;
        for (const RowChunk& chunk : chunks) {
            EXPECT_EQ(chunk.first, next);
            EXPECT_GE(chunk.count, 1);
            if (chunk.count > 1) {
                EXPECT_LE(24 + chunk.count * c.stride, c.limit);
            }
            next += chunk.count;
        }
        EXPECT_EQ(next, c.height) << "every row is sent once";
    }
}

}  // namespace
}  // namespace jsfx::x11
