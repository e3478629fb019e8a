// gfx_setimgdim, gfx_getimgdim, gfx_blit and gfx_loadimg: image slots, their
// limits, blits between slots and the framebuffer, and PNG files compiled
// into the program (made here with stb_image_write).
#include "jsfx/gfx/builtins/image.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "jsfx/gfx/image/png_loader.h"
#include "../gfx_builtin_fixture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace jsfx {
namespace {

// A quiet NaN, passed as a hostile argument to check that the builtins still give defined results.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

using Bytes = std::vector<uint8_t>;

// A PNG of w by h pixels with `channels` bytes per pixel.
Bytes png(int w, int h, const Bytes& pixels, int channels = 4) {
    int length = 0;
    // The row stride is w * channels bytes, so `pixels` must hold exactly w * h * channels bytes,
    // row after row.
    unsigned char* data =
        stbi_write_png_to_mem(pixels.data(), w * channels, w, h, channels, &length);
    Bytes out(data, data + length);
    // The encoder's buffer is released with stb's own free macro, and only after its bytes are
    // copied into `out`.
    STBIW_FREE(data);
    return out;
}

// An RGBA PNG whose pixel (x, y) has the bytes (x, y, x + y, 255 - x).
Bytes gradient_png(int w, int h) {
    Bytes pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Bytes go in R, G, B, A order and are cut to 8 bits, so the pattern wraps for sides
            // over 255; the tests keep sides small.
            for (const int v : {x, y, x + y, 255 - x}) pixels.push_back(static_cast<uint8_t>(v));
        }
    }
    return png(w, h, pixels);
}

// The word gradient_png's pixel should load as: alpha in the top byte, then red (x), green (y) and
// blue (x + y); for example, (2, 3) gives 0xFD020305.
uint32_t gradient_pixel(int x, int y) {
    return static_cast<uint32_t>(255 - x) << 24 | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 |
           static_cast<uint32_t>(x + y);
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // `0u - (crc & 1)` is all ones when the low bit is set and zero otherwise, so the
        // reflected PNG polynomial is XORed in only for a set bit, with no branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Writes one PNG chunk: a big-endian length of the body, the four type bytes, the body, and a
// big-endian CRC over type and body but not over the length.
void put_chunk(Bytes& out, const char* type, const Bytes& body) {
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(n >> s));
    // Only the first four characters of `type` are taken, so the literal's terminating NUL stays
    // out of the chunk.
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    const uint32_t crc = crc32(typed.data(), typed.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
}

// A one-row RGBA PNG of 16 bits per channel, its channels given as 16-bit values.
Bytes png16(const std::vector<std::array<uint16_t, 4>>& row) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint32_t w = static_cast<uint32_t>(row.size());
    // IHDR body: width big-endian, height 1, bit depth 16, colour type 6 (RGBA), then compression,
    // filter and interlace all 0.
    put_chunk(out, "IHDR", {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
                            static_cast<uint8_t>(w), 0, 0, 0, 1, 16, 6, 0, 0, 0});
    Bytes raw = {0};  // filter type of the row
    for (const auto& px : row) {
        // PNG stores 16-bit samples high byte first, so each channel is split that way.
        for (const uint16_t c : px) raw.push_back(static_cast<uint8_t>(c >> 8)), raw.push_back(static_cast<uint8_t>(c));
    }
    int length = 0;
    // IDAT needs a zlib stream, which stbi_zlib_compress produces here at quality 8.
    unsigned char* z = stbi_zlib_compress(raw.data(), static_cast<int>(raw.size()), &length, 8);
    put_chunk(out, "IDAT", Bytes(z, z + length));
    STBIW_FREE(z);
    put_chunk(out, "IEND", {});
    return out;
}

// Each test starts with a 32 by 32 framebuffer, which reads as opaque black (0xFF000000) until
// something is drawn.
class ImageTest : public test::GfxBuiltinTest {
protected:
    ImageTest() { frame(32, 32); }

    // The builtins take pointers to argument slots, so these wrappers pass the addresses of local
    // copies, and anything written back to them is dropped.
    double setimgdim(double img, double w, double h) { return gfx_setimgdim(program, &img, &w, &h); }
    std::pair<double, double> getimgdim(double img) {
        // Both start at -1, so a test can tell whether the builtin wrote them; for bad or empty
        // slots it writes 0 and 0.
        double w = -1, h = -1;
        // gfx_getimgdim returns the slot argument exactly as passed, even for values such as 1e300
        // that name no slot.
        EXPECT_EQ(gfx_getimgdim(program, &img, &w, &h), img);
        return {w, h};
    }
    double loadimg(double img, double file) { return gfx_loadimg(program, &img, &file); }

    // Compiles the files into the program as ids 1, 2, ... named file1.png, ...
    void embed(std::vector<Bytes> contents) {
        // `rows` holds pointers into `files` and `names`, so both stay as members and must not
        // change until the next embed.
        files = std::move(contents);
        names.clear();
        rows.clear();
        // Every name is pushed before any c_str() is taken in the next loop, because growing the
        // vector could move short strings and leave earlier pointers dangling.
        for (size_t i = 0; i < files.size(); ++i) names.push_back("file" + std::to_string(i + 1) + ".png");
        for (size_t i = 0; i < files.size(); ++i) {
            rows.push_back({static_cast<int32_t>(i + 1), names[i].c_str(), files[i].data(),
                            static_cast<int64_t>(files[i].size())});
        }
        program.embedded_files = rows.data();
        program.embedded_count = static_cast<int32_t>(rows.size());
    }
    // The slot is dereferenced without a check, so this is only for slots that hold an image.
    uint32_t image_pixel(int slot, int x, int y) const { return get_pixel(*gfx.images[slot], x, y); }

    std::vector<Bytes> files;
    std::vector<std::string> names;
    std::vector<EmbeddedFile> rows;
};

TEST_F(ImageTest, SizingSlots) {
    EXPECT_EQ(setimgdim(5, 100, 50), 1);
    EXPECT_EQ(getimgdim(5), std::make_pair(100.0, 50.0));
    // 5.9, 100.7 and 50.2 are cut to 5, 100 and 50, the image's current size, so nothing changes
    // and 0 comes back.
    EXPECT_EQ(setimgdim(5.9, 100.7, 50.2), 0) << "same size";
    // A zero side gives a 0 by 0 image, not 0 by 50.
    EXPECT_EQ(setimgdim(5, 0, 50), 1);
    EXPECT_EQ(getimgdim(5), std::make_pair(0.0, 0.0));
    EXPECT_EQ(setimgdim(5, 10000, 20), 1);
    // A side is capped at 8192.
    EXPECT_EQ(getimgdim(5), std::make_pair(8192.0, 20.0));
    EXPECT_EQ(setimgdim(6, -3, 7), 1) << "an empty image is still made";
    EXPECT_NE(gfx.images[6], nullptr);
    EXPECT_EQ(getimgdim(6), std::make_pair(0.0, 0.0));
    // Slots run below 1024 and cannot be negative; a bad slot makes nothing and reads as 0 by 0.
    for (const double bad : {1024.0, -1.0, 1e300, -1e300}) {
        EXPECT_EQ(setimgdim(bad, 10, 10), 0) << bad;
        EXPECT_EQ(getimgdim(bad), std::make_pair(0.0, 0.0)) << bad;
    }
    EXPECT_EQ(getimgdim(7), std::make_pair(0.0, 0.0)) << "an empty slot";
    // NaN and infinite sides go to both sides alike, so whatever they convert to, the image stays
    // square.
    for (const double bad : {nan_value, -1e300, 1e300}) setimgdim(8, bad, bad);
    EXPECT_EQ(getimgdim(8).first, getimgdim(8).second);
}

TEST_F(ImageTest, AllImagesShareOnePixelBudget) {
    // 1e9 clamps to 8192 on each side.
    EXPECT_EQ(setimgdim(1, 1e9, 1e9), 1);
    EXPECT_EQ(getimgdim(1), std::make_pair(8192.0, 8192.0));
    EXPECT_EQ(setimgdim(2, 8192, 8192), 1);
    // With two full 8192-square images, not even 100 more pixels fit, so the shared budget is
    // below 2 * 8192 * 8192 + 100.
    EXPECT_EQ(setimgdim(3, 10, 10), 0) << "past the budget nothing is made";
    EXPECT_EQ(gfx.images[3], nullptr);
    // Dropping two rows of 8192 frees 16384 pixels, enough for the 10000 of a 100 by 100 image.
    EXPECT_EQ(setimgdim(2, 8192, 8190), 1) << "shrinking frees 16384 pixels";
    EXPECT_EQ(setimgdim(3, 100, 100), 1);
    // Growing to 200 by 100 needs 10000 more pixels, but only about 6384 are left, so the old size
    // is kept.
    EXPECT_EQ(setimgdim(3, 200, 100), 0) << "a resize past the budget is refused";
    EXPECT_EQ(getimgdim(3), std::make_pair(100.0, 100.0));
}

TEST_F(ImageTest, WithoutAContext) {
    // With no gfx context, each builtin returns its failure value: 0, a 0 by 0 size, 0 and -1.
    program.gfx = nullptr;
    EXPECT_EQ(setimgdim(1, 10, 10), 0);
    EXPECT_EQ(getimgdim(1), std::make_pair(0.0, 0.0));
    EXPECT_EQ(call(gfx_blit, {1, 1, 0}), 0);
    EXPECT_EQ(loadimg(1, 1), -1);
}

TEST_F(ImageTest, BlitCopiesAnImageAtThePenWithItsAlpha) {
    setimgdim(2, 3, 2);
    gfx.images[2]->row(0)[0] = 0xFF102030;
    gfx.images[2]->row(0)[1] = 0x00FFFFFF;  // transparent: leaves the framebuffer alone
    gfx.images[2]->row(1)[2] = 0xFF405060;
    // The pen's 4.9 is cut to 4, so image pixel (0, 0) lands at (4, 6) and (2, 1) lands at (6, 7).
    program.gfx_x = 4.9, program.gfx_y = 6;
    EXPECT_EQ(call(gfx_blit, {2, 1}), 0) << "fewer than three arguments";
    EXPECT_EQ(pixel(4, 6), 0xFF000000);
    // Blit returns its source argument as passed (2.5), while 2 is the slot it reads.
    EXPECT_EQ(call(gfx_blit, {2.5, 1, 0}), 2.5);
    EXPECT_EQ(pixel(4, 6), 0xFF102030);
    EXPECT_EQ(pixel(5, 6), 0xFF000000);
    EXPECT_EQ(pixel(6, 7), 0xFF405060);
}

TEST_F(ImageTest, BlitFromTheFramebufferIgnoresItsAlpha) {
    gfx.framebuffer.row(1)[1] = 0x00ABCDEF;
    setimgdim(0, 4, 4);
    program.gfx_dest = 0;
    program.gfx_x = program.gfx_y = 0;
    // Source -1 is the framebuffer. The arguments select its rectangle at (1, 1), 2 by 2, for
    // image 0 at pen (0, 0), and the alpha-0 pixel is copied as it is.
    call(gfx_blit, {-1, 1, 0, 1, 1, 2, 2});
    EXPECT_EQ(image_pixel(0, 0, 0), 0x00ABCDEFu);
    EXPECT_EQ(image_pixel(0, 1, 1), 0xFF000000u);
}

TEST_F(ImageTest, OverlappingSelfBlitReadsTheUntouchedSource) {
    setimgdim(3, 10, 10);
    for (int y = 0; y < 10; ++y) {
        // Each pixel records its own coordinates (y in green, x in blue), so a moved pixel shows
        // where it came from.
        for (int x = 0; x < 10; ++x) gfx.images[3]->row(y)[x] = 0xFF000000u | (y << 8) | x;
    }
    program.gfx_dest = 3;
    // Copies the whole image to (5, 5): pixel (7, 8) should then hold the original (2, 3), which
    // is 0xFF000302, and pixels with x or y below 5 keep their values.
    call(gfx_blit, {3, 1, 0, 0, 0, 10, 10, 5, 5});
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool moved = x >= 5 && y >= 5;
            const uint32_t expected = 0xFF000000u | ((moved ? y - 5 : y) << 8) | (moved ? x - 5 : x);
            ASSERT_EQ(image_pixel(3, x, y), expected) << x << "," << y;
        }
    }
    // These two calls, one with no source rectangle and one with a rotation of 1e-10, only have to
    // finish.
    call(gfx_blit, {3, 2, 0});  // no source rectangle: reads and writes the same image
    call(gfx_blit, {3, 1, 1e-10, 0, 0, 10, 10, 1, 1});
}

TEST_F(ImageTest, BlitNeedsATargetAndASource) {
    setimgdim(1, 2, 2);
    gfx.images[1]->row(0)[0] = 0xFFFFFFFF;
    // A negative source other than -1, NaN, an empty slot (5), 1024 and 1e300 each draw nothing.
    for (const double source : {-2.0, nan_value, 5.0, 1024.0, 1e300}) call(gfx_blit, {source, 1, 0});
    program.gfx_dest = 9;
    // An empty slot as the target draws nothing either; the framebuffer is checked after gfx_dest
    // is set back to -1.
    call(gfx_blit, {1, 1, 0});
    program.gfx_dest = -1;
    EXPECT_EQ(pixel(0, 0), 0xFF000000);
    // With explicit rectangles at (0, 0), the white pixel lands at framebuffer (0, 0).
    call(gfx_blit, {1, 1, 0, 0, 0, 2, 2, 0, 0});
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFFF);
}

// Scales, rotations and rectangles of any size or NaN draw something
// defined, in bounds (a huge scale fills the target with one pixel).
TEST_F(ImageTest, HostileBlitArguments) {
    setimgdim(1, 2, 2);
    // Each value is tried as the scale, the rotation, every rectangle argument, and the last two
    // of thirteen arguments; the calls only have to finish.
    for (const double v : {nan_value, 1e300, -1e300, 3e9, -3e9}) {
        call(gfx_blit, {1, v, 0});
        call(gfx_blit, {1, 1, v});
        call(gfx_blit, {1, 1, 0, v, v, v, v, v, v, v, v, v, v});
        call(gfx_blit, {1, 1, 0.5, 0, 0, 2, 2, 0, 0, 30, 30, v, v});
        call(gfx_blit, {1, v, 0.5, 0, 0, 2, 2});
    }
}

TEST_F(ImageTest, LoadsAPng) {
    embed({gradient_png(20, 10)});
    // gfx_loadimg returns the slot, and the image takes the PNG's 20 by 10 size.
    EXPECT_EQ(loadimg(7, 1), 7);
    EXPECT_EQ(getimgdim(7), std::make_pair(20.0, 10.0));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) ASSERT_EQ(image_pixel(7, x, y), gradient_pixel(x, y)) << x << "," << y;
    }
    // A string argument is matched by its base name, and 7.8 comes back as 7.
    EXPECT_EQ(loadimg(7.8, text("dir/file1.png")), 7) << "by base name";
    setimgdim(8, 3, 3);
    EXPECT_EQ(loadimg(8, 1), 8) << "an existing image takes the PNG's size";
    EXPECT_EQ(getimgdim(8), std::make_pair(20.0, 10.0));
}

TEST_F(ImageTest, PixelFormatsBecomeRgba) {
    // The sources are 1-channel grey, grey plus alpha, 3-channel RGB, and 16-bit RGBA.
    embed({png(2, 1, {0, 200}, 1), png(1, 1, {9, 77}, 2), png(1, 1, {1, 2, 3}, 3),
           png16({{0x1234, 0xABCD, 0x00FF, 0xFF00}, {0xFFFF, 0, 0x8000, 0x7FFF}})});
    EXPECT_EQ(loadimg(1, 1), 1);
    EXPECT_EQ(image_pixel(1, 0, 0), 0xFF000000u);
    // Grey 200 (0xC8) is repeated into red, green and blue, and alpha is opaque.
    EXPECT_EQ(image_pixel(1, 1, 0), 0xFFC8C8C8u);
    EXPECT_EQ(loadimg(2, 2), 2);
    // The second byte, 77 (0x4D), becomes alpha.
    EXPECT_EQ(image_pixel(2, 0, 0), 0x4D090909u);
    EXPECT_EQ(loadimg(3, 3), 3);
    EXPECT_EQ(image_pixel(3, 0, 0), 0xFF010203u);
    EXPECT_EQ(loadimg(4, 4), 4) << "16 bits per channel";
    EXPECT_EQ(image_pixel(4, 0, 0), 0xFF12AB00u);
    // 16-bit channels keep only their high byte: 0x7FFF becomes 0x7F, not a rounded 0x80.
    EXPECT_EQ(image_pixel(4, 1, 0), 0x7FFF0080u);
}

TEST_F(ImageTest, RefusedFilesLeaveTheSlotAlone) {
    const Bytes good = gradient_png(4, 4);
    Bytes corrupt = good;
    // Bytes 40 up to the last 12 are scrambled, so the signature, IHDR and the trailing IEND chunk
    // stay whole and only the data is bad.
    for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5A;
    Bytes bmp;
    // The callback appends each piece of the BMP to `bmp`, and its single pixel comes from the
    // first bytes of `good`.
    stbi_write_bmp_to_func([](void* c, void* d, int n) {
        auto* out = static_cast<Bytes*>(c);
        out->insert(out->end(), static_cast<uint8_t*>(d), static_cast<uint8_t*>(d) + n);
    }, &bmp, 1, 1, 4, good.data());
    // Files 1 to 6: half a PNG, the corrupt one, a BMP, an empty file, the bare signature, and a
    // PNG one pixel wider than max_image_side; file 7 is good.
    embed({Bytes(good.begin(), good.begin() + good.size() / 2), corrupt, bmp, Bytes{}, Bytes(good.begin(), good.begin() + 8),
           png(max_image_side + 1, 1, Bytes(static_cast<size_t>(max_image_side + 1) * 4, 7)), good});
    setimgdim(2, 5, 5);
    gfx.images[2]->row(0)[0] = 0x12345678;
    for (double file = 1; file <= 6; ++file) {
        EXPECT_EQ(loadimg(2, file), -1) << file;
        EXPECT_EQ(getimgdim(2), std::make_pair(5.0, 5.0)) << file;
    }
    EXPECT_EQ(image_pixel(2, 0, 0), 0x12345678u);
    EXPECT_EQ(loadimg(2, 99), -1) << "no such file";
    EXPECT_EQ(loadimg(2, text("nothing.png")), -1);
    for (const double slot : {-1.0, 1024.0, 1e300}) EXPECT_EQ(loadimg(slot, 7), -1) << slot;
    // Only the declared size goes past max_png_bytes, while the bytes stay valid, so the file is
    // refused on its size alone.
    rows[6].file_size = max_png_bytes + 1;
    EXPECT_EQ(loadimg(2, 7), -1) << "a file beyond the size limit is not read";

    ASSERT_EQ(setimgdim(1, 8192, 8192), 1);
    ASSERT_EQ(setimgdim(2, 8192, 8192), 1);
    // The size is put back, so this load fails only because two full images use up the budget.
    rows[6].file_size = static_cast<int64_t>(files[6].size());
    EXPECT_EQ(loadimg(4, 7), -1) << "past the pixel budget";
    EXPECT_EQ(gfx.images[4], nullptr);
}

}  // namespace
}  // namespace jsfx
