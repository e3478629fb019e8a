// Blending of single pixels against the reference drawing library's worked
// examples, bit for bit, and the places where this layer deliberately differs
// from it (no wrap-around above full opacity, transparent blit pixels and
// zero weights leave the destination alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace jsfx {
namespace {

struct FillCase {
    uint32_t dst;
    uint32_t colour;
    float opacity;
    int mode;
    uint32_t fill;  // fill_rect over one pixel
    uint32_t put;   // put_pixel
};

// The reference's results, except where marked.
const FillCase fill_cases[] = {
    {0x00000000, 0xFFFFFFFF, 1.0f, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    {0xFF0000FF, 0x8000FF00, 1.0f, 0, 0x8000FF00, 0x8000FF00},
    {0x00000000, 0xFFFFFFFF, 0.5f, 0, 0x7F7F7F7F, 0x7F7F7F7F},
    {0x01010101, 0x01010101, 0.5f, 0, 0x00000000, 0x00000000},
    {0x10203040, 0xF0E0D0C0, 0.5f, 0, 0x80808080, 0x80808080},
    {0x10203040, 0xF0E0D0C0, 0.501f, 0, 0x80808080, 0x80808080},
    {0x10203040, 0xF0E0D0C0, 0.25f, 0, 0x48505860, 0x48505860},
    {0x10203040, 0xF0E0D0C0, 0.75f, 0, 0xB8B0A8A0, 0xB8B0A8A0},
    {0x10203040, 0xF0E0D0C0, 0.3f, 0, 0x53596066, 0x53596066},
    {0xFF000000, 0xFFFFFFFF, 0.3f, 0, 0xFF4C4C4C, 0xFF4C4C4C},
    {0xFFFFFFFF, 0xFF000000, 0.3f, 0, 0xFFB3B3B3, 0xFFB3B3B3},
    // Above full opacity the reference wraps (60402000, FF7E8100); we saturate.
    {0x10203040, 0xF0E0D0C0, 1.5f, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    {0xFF00FF00, 0xFFFF0000, 1.5f, 0, 0xFFFF0000, 0xFFFF0000},
    {0x10203040, 0xF0E0D0C0, -0.5f, 0, 0x10203040, 0x10203040},
    {0x80808080, 0xFF404040, 1.0f, 1, 0xFFC0C0C0, 0xFFC0C0C0},
    {0x80808080, 0xFF404040, 0.5f, 1, 0xFFA0A0A0, 0xFFA0A0A0},
    {0xF0F0F0F0, 0xFF404040, 1.0f, 1, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x80808080, 0xFF404040, -0.5f, 1, 0x01606060, 0x01606060},
    {0x80808080, 0xFF404040, 1.0f, 2, 0xFFAAAAAA, 0xFFAAAAAA},
    {0x40404040, 0xFF808080, 0.5f, 2, 0x7F555555, 0x7F555555},
    {0x80808080, 0xFFC0C0C0, 1.0f, 2, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x80808080, 0xFF404040, 1.0f, 3, 0x7F202020, 0x7F202020},
    {0xFFFFFFFF, 0x80C08040, 1.0f, 3, 0x7FBF7F3F, 0x7FBF7F3F},
    {0xFFFFFFFF, 0x80C08040, 0.5f, 3, 0xBFDFBF9F, 0xBFDFBF9F},
    {0x80808080, 0xFF404040, 1.0f, 4, 0xBF606060, 0xBF606060},
    {0x80808080, 0xFFC0C0C0, 1.0f, 4, 0xBFA0A0A0, 0xBFA0A0A0},
    {0x40C02080, 0xFFFF0000, 0.5f, 4, 0x57D71260, 0x57D71260},
    {0xFF0000FF, 0x80808080, 1.0f, 4, 0xFF0000FF, 0xFF0000FF},
    {0xFFFF0000, 0x80FF8080, 1.0f, 5, 0x8000FFF7, 0x8000FFF7},
    {0xFFFF0000, 0xFF808080, 1.0f, 5, 0xFFFF0000, 0xFFFF0000},
    {0xFF336699, 0xFFC08080, 1.0f, 5, 0xFF993397, 0xFF993397},
    {0xFF336699, 0xFF80FF40, 0.5f, 5, 0xFF002B59, 0xFF002B59},
    {0x00808080, 0x12808080, 1.0f, 5, 0x12808080, 0x12808080},
    // Source alpha scales a fill's opacity by the colour's alpha; a single
    // pixel ignores the flag.
    {0x00000000, 0x80FFFFFF, 1.0f, 0x10000, 0x407F7F7F, 0x80FFFFFF},
    {0x00000000, 0x80FFFFFF, 0.5f, 0x10000, 0x203F3F3F, 0x407F7F7F},
    {0x00000000, 0x00FFFFFF, 1.0f, 0x10000, 0x00000000, 0x00FFFFFF},
    {0x10101010, 0x80808080, 1.0f, 0x10001, 0x50505050, 0x90909090},
    {0x12345678, 0xFFFFFFFF, 0.5f, 1, 0x91B3D5F7, 0x91B3D5F7},
    // Mode numbers that name no blend mode draw nothing.
    {0x12345678, 0xFFFFFFFF, 1.0f, 6, 0x12345678, 0x12345678},
    {0x12345678, 0xFFFFFFFF, 1.0f, 0xF0, 0x12345678, 0x12345678},
};

TEST(BlendTest, FillAndPutPixelMatchWorkedExamples) {
    for (const FillCase& c : fill_cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "dst " << c.dst << " colour " << c.colour << " mode "
                                        << c.mode << std::dec << " opacity " << c.opacity);
        MemBitmap filled(1, 1), put(1, 1);
        filled.bits()[0] = put.bits()[0] = c.dst;
        fill_rect(filled, 0, 0, 1, 1, c.colour, c.opacity, c.mode);
        put_pixel(put, 0, 0, c.colour, c.opacity, c.mode);
        EXPECT_EQ(filled.bits()[0], c.fill);
        EXPECT_EQ(put.bits()[0], c.put);
    }
}

struct BlitCase {
    uint32_t dst;
    uint32_t src;
    float opacity;
    int mode;
    uint32_t expected;
};

const BlitCase blit_cases[] = {
    {0xFF0000FF, 0x80FF0000, 1.0f, 0x10000, 0xFF81007E},
    {0xFF0000FF, 0x80FF0000, 0.5f, 0x10000, 0xFF4000BF},
    {0xFF0000FF, 0x80FF0000, 1.0f, 0x10001, 0xFF8000FF},
    {0xFF0000FF, 0x80FF0000, 0.5f, 0x10001, 0xFF3F00FF},
    {0xFF0000FF, 0x80FF0000, 1.0f, 0, 0x80FF0000},
    {0xFF0000FF, 0x80FF0000, 0.5f, 0, 0xBF7F007F},
    {0xFF0000FF, 0x80FF0000, 1.0f, 1, 0xFFFF00FF},
    {0xFF0000FF, 0x80FF0000, 0.5f, 1, 0xFF7F00FF},
    // Fully transparent source pixels leave the destination alone in every
    // mode; the reference still changes it in overlay (FEFEFEFE) and HSV
    // (000101FE).
    {0xFFFFFFFF, 0x00000000, 1.0f, 0x10004, 0xFFFFFFFF},
    {0xFF0000FF, 0x00FF0000, 1.0f, 0x10005, 0xFF0000FF},
    {0x40404040, 0x00FFFFFF, 1.0f, 0x10002, 0x40404040},
    {0x40404040, 0x00FFFFFF, 1.0f, 0x10000, 0x40404040},
    {0x40404040, 0xFFFFFFFF, 0.0f, 0, 0x40404040},
};

TEST(BlendTest, BlitPixelsMatchWorkedExamples) {
    for (const BlitCase& c : blit_cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "src " << c.src << " mode " << c.mode << std::dec
                                        << " opacity " << c.opacity);
        EXPECT_EQ(blit_blend(c.opacity, c.mode).apply(c.dst, c.src), c.expected);
    }
}

TEST(BlendTest, HsvConversionIsTheIntegerTableForm) {
    const Hsv red = rgb_to_hsv(255, 0, 0);
    EXPECT_EQ(red.h, 0);
    EXPECT_EQ(red.s, 255);
    EXPECT_EQ(red.v, 255);
    const Hsv grey = rgb_to_hsv(90, 90, 90);
    EXPECT_EQ(grey.h, 256);
    EXPECT_EQ(grey.s, 0);

    const Hsv hsv = rgb_to_hsv(0x33, 0x66, 0x99);
    EXPECT_EQ(hsv.h, 225);
    EXPECT_EQ(hsv.s, 170);
    EXPECT_EQ(hsv.v, 153);
    int r, g, b;
    hsv_to_rgb(hsv, r, g, b);  // lossy round trip
    EXPECT_EQ(r, 0x33);
    EXPECT_EQ(g, 0x64);
    EXPECT_EQ(b, 0x99);
}

TEST(BlendTest, ZeroWeightLeavesThePixelInEveryMode) {
    // The reference round-trips the pixel through HSV at weight 0.
    for (int mode = 0; mode <= 5; ++mode) {
        EXPECT_EQ(blend_pixel(0xFF336699, 0x12C0FF40, 0, mode), 0xFF336699u) << mode;
    }
}

TEST(BlendTest, HugeWeightsSaturateInsteadOfWrapping) {
    // Hue wraps fully around however large the weight; every channel stays
    // in range and alpha comes from the colour.
    const uint32_t hsv = blend_pixel(0xFF336699, 0x40FF8080, 1 << 24, 5);
    EXPECT_EQ(pixel_a(hsv), 0x40);
    EXPECT_EQ(blend_pixel(0x80808080, 0xFF000000, -(1 << 24), 3), 0xFFFFFFFFu);
    EXPECT_EQ(blend_pixel(0x80808080, 0xFF808080, 1 << 24, 0), 0xFF808080u);
    EXPECT_EQ(blend_pixel(0x10101010, 0xFFFFFFFF, 1 << 24, 0), 0xFFFFFFFFu);
}

TEST(BlendTest, OpacityToWeight) {
    struct {
        float opacity;
        int32_t weight;
    } cases[] = {
        {0.3f, 76},
        {0.999f, 255},
        {0.5001f, 128},
        {1.5f, 384},
        {-0.5f, -128},
        {0.004f, 1},
        {0.0039f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 1 << 24},
        {-std::numeric_limits<float>::infinity(), -(1 << 24)},
        {1e30f, 1 << 24},
    };
    for (const auto& c : cases) EXPECT_EQ(alpha_weight(c.opacity), c.weight) << c.opacity;
}

TEST(BlendTest, ConstantDispatchAveragesAtHalfWeight) {
    // (d + s) >> 1 per channel: 01 over 01 stays 01, where the fill's half
    // shortcut gives 00.
    EXPECT_EQ(constant_blend(0x01010101, 128, 0).apply(0x01010101), 0x01010101u);
    EXPECT_EQ(fill_blend(0x01010101, 128, 0).apply(0x01010101), 0u);
    EXPECT_EQ(constant_blend(0xFFFFFFFF, 128, 0).apply(0xFF000000), 0xFF7F7F7Fu);
    EXPECT_EQ(constant_blend(0xFFFFFFFF, 256, 0).apply(0x12345678), 0xFFFFFFFFu);
    EXPECT_FALSE(constant_blend(0xFFFFFFFF, -5, 0).draws());
    EXPECT_FALSE(constant_blend(0xFFFFFFFF, 0, 1).draws());
}

TEST(BlendTest, RunsMatchSinglePixels) {
    const uint32_t pixels[] = {0x00000000, 0xFFFFFFFF, 0x10203040, 0xFF336699, 0x80808080, 0x7F01FE80};
    const uint32_t colours[] = {0xFFFFFFFF, 0x00000000, 0xF0E0D0C0, 0x80FF8040};
    for (int mode = 0; mode <= 5; ++mode) {
        for (int32_t w : {-300, -1, 1, 76, 128, 255, 256, 257, 384, 5000, 1 << 24}) {
            for (uint32_t colour : colours) {
                const ColorBlend blend{ColorBlend::Kind::general, colour, w, mode};
                uint32_t run[std::size(pixels)];
                std::copy(std::begin(pixels), std::end(pixels), run);
                blend.apply_run(run, std::size(run));
                for (size_t i = 0; i < std::size(pixels); ++i) {
                    ASSERT_EQ(run[i], blend_pixel(pixels[i], colour, w, mode))
                        << "mode " << mode << " weight " << w << std::hex << " colour " << colour << " pixel "
                        << pixels[i];
                }
            }
        }
    }
}

// Copy and add runs at the weights coverage produces (0..256) take a
// vector path, as do glyph rows (a weight per pixel) and single glyph
// pixels an inline copy: every pair of bytes at every such weight, against
// the single-pixel formula. Runs of 255 pixels also leave a tail of three.
TEST(BlendTest, CopyAndAddRunsMatchSinglePixelsForEveryByteAndWeight) {
    std::vector<uint32_t> pixels(255), run(255);
    std::vector<uint8_t> coverage(255);
    for (uint32_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = make_pixel(i, 255 - i, (i * 7 + 3) & 255, (i * 13) & 255);
        coverage[i] = i % 9 == 0 ? 0 : static_cast<uint8_t>((i * 101) & 255);
    }
    for (const int mode : {blend_mode::copy, blend_mode::add}) {
        for (int32_t w = 0; w <= 256; ++w) {
            for (int c = 0; c < 256; ++c) {
                const uint32_t colour = make_pixel(c, 255 - c, (c * 5) & 255, (c * 11 + 1) & 255);
                run = pixels;
                ColorBlend{ColorBlend::Kind::general, colour, w, mode}.apply_run(run.data(), 255);
                for (size_t i = 0; i < run.size(); ++i) {
                    const uint32_t expected = blend_pixel(pixels[i], colour, w, mode);
                    ASSERT_EQ(run[i], expected) << "mode " << mode << " weight " << w << std::hex << " colour "
                                                << colour << " pixel " << pixels[i];
                    if (mode == blend_mode::copy) {
                        ASSERT_EQ(blend_copy_pixel(pixels[i], colour, w), expected);
                    }
                }
                if (mode != blend_mode::copy) continue;
                // Glyph rows: the weight scaled by each pixel's coverage.
                run = pixels;
                blend_copy_coverage(run.data(), coverage.data(), 255, colour, w);
                for (size_t i = 0; i < run.size(); ++i) {
                    ASSERT_EQ(run[i], blend_pixel(pixels[i], colour, coverage[i] * w / 256, mode))
                        << "weight " << w << " coverage " << int{coverage[i]} << std::hex << " colour " << colour
                        << " pixel " << pixels[i];
                }
            }
        }
    }
}

TEST(BlendTest, LineDispatchUsesExactOpacityShortcuts) {
    // 0.5 exactly halves each channel (FF over FF loses a bit); 0.5001
    // averages at weight 128 instead.
    EXPECT_EQ(line_blend(0xFFFFFFFF, 0.5f, 0).apply(0xFFFFFFFF), 0xFEFEFEFEu);
    EXPECT_EQ(line_blend(0xFFFFFFFF, 0.5001f, 0).apply(0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(line_blend(0xFFFFFFFF, 0.25f, 0).apply(0xFFFFFFFF), 0xFDFDFDFDu);
    EXPECT_EQ(line_blend(0xFFFFFFFF, 0.75f, 0).apply(0xFFFFFFFF), 0xFDFDFDFDu);
    EXPECT_EQ(line_blend(0xFFFFFFFF, 0.3f, 0).apply(0xFF000000), 0xFF4C4C4Cu);
    EXPECT_FALSE(line_blend(0xFFFFFFFF, -0.3f, 0).draws());
    EXPECT_TRUE(line_blend(0xFFFFFFFF, -0.3f, 1).draws());
    EXPECT_FALSE(line_blend(0xFFFFFFFF, std::nanf(""), 1).draws());
}

}  // namespace
}  // namespace jsfx
