// The picture as the server stores it, on private Xvfb servers of 16 and
// 24 bits: what xcb_get_image reads back from the editor's window is the
// framebuffer converted for the visual, through MIT-SHM and through plain
// put-image requests, also when only some rows are said to have changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/connection.h"
#include "platform/x11/image_presenter.h"
#include "platform/x11/window.h"
#include "support/private_xvfb.h"

namespace jsfx::x11 {
namespace {

std::vector<uint32_t> pattern(int32_t w, int32_t h, int32_t span) {
    std::vector<uint32_t> pixels(static_cast<size_t>(span) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * span + x] = 0x40000000u | (x * 9 & 0xff) << 16 | (y * 13 & 0xff) << 8 | ((x + y) * 3 & 0xff);
    return pixels;
}

struct Case {
    int depth;
    ImagePresenter::Transport transport;
};

class ServerPixels : public ::testing::TestWithParam<Case> {
protected:
    static constexpr int32_t w = 37, h = 23, span = 40;  // rows wider than the picture, as the framebuffer's are

    void SetUp() override {
        if (server.display().empty()) GTEST_SKIP() << "Xvfb cannot be started";
        std::string error;
        connection = Connection::open(error);
        ASSERT_TRUE(connection) << error;
        const xcb_window_t root = xcb_setup_roots_iterator(&connection->setup()).data->root;
        window = Window::create(*connection, root, w, h, error);
        ASSERT_TRUE(window) << error;
        EXPECT_EQ(window->format().depth, GetParam().depth);
    }

    // `pixels` converted for the window's visual, a row of `stride` bytes each.
    std::vector<uint8_t> converted(const std::vector<uint32_t>& pixels) const {
        const PixelFormat& format = window->format();
        std::vector<uint8_t> image(row_bytes(format, w) * h);
        for (int32_t y = 0; y < h; ++y)
            convert_row(format, pixels.data() + y * span, w, image.data() + y * row_bytes(format, w));
        return image;
    }

    // Pixels of the window that differ from `expected` in the bits of the colour masks
    // (what lies outside them is the server's).
    int differing_pixels(const std::vector<uint8_t>& expected) {
        connection->sync();
        const PixelFormat& format = window->format();
        const size_t stride = row_bytes(format, w);
        xcb_connection_t* x = connection->get();
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window->id(), 0, 0, w, h, ~0u), nullptr);
        if (!image) return -1;
        if (static_cast<size_t>(xcb_get_image_data_length(image)) != expected.size()) {
            std::free(image);
            return -1;
        }
        const uint8_t* got = xcb_get_image_data(image);
        const uint32_t masks = format.red_mask | format.green_mask | format.blue_mask;
        const int bytes = format.bits_per_pixel / 8;
        int differing = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t px = 0; px < w; ++px) {
                uint32_t a = 0, b = 0;
                std::memcpy(&a, got + y * stride + px * bytes, bytes);
                std::memcpy(&b, expected.data() + y * stride + px * bytes, bytes);
                if ((a & masks) != (b & masks)) ++differing;
            }
        std::free(image);
        return differing;
    }

    test::PrivateXvfb server{GetParam().depth, "320x240"};
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Window> window;
};

TEST_P(ServerPixels, ReadBackEqualsTheConvertedFramebuffer) {
    ImagePresenter presenter(*window, GetParam().transport);
    EXPECT_EQ(presenter.uses_shared_memory(), GetParam().transport == ImagePresenter::Transport::shared_memory);
    const std::vector<uint32_t> pixels = pattern(w, h, span);
    presenter.show(pixels.data(), w, h, span, true);
    EXPECT_EQ(differing_pixels(converted(pixels)), 0);
}

TEST_P(ServerPixels, OnlyTheChangedRowsAreConvertedAndTheWindowShowsThePicture) {
    ImagePresenter presenter(*window, GetParam().transport);
    const std::vector<uint32_t> before = pattern(w, h, span);
    presenter.show(before.data(), w, h, span, true);

    std::vector<uint32_t> after = before;
    const auto repaint_row = [&](int32_t y, uint32_t color) {
        std::fill_n(after.begin() + y * span, w, color);
    };
    for (int32_t y = 3; y < 6; ++y) repaint_row(y, 0xff00ff00u + static_cast<uint32_t>(y));
    repaint_row(15, 0xffff0000u);
    repaint_row(22, 0xff0000ffu);  // the last row
    const platform::RowBand bands[] = {{3, 3}, {15, 1}, {22, 1}};
    presenter.show_rows(after.data(), w, h, span, bands);
    EXPECT_EQ(differing_pixels(converted(after)), 0);

    // A row said to be unchanged is not converted again: the window keeps
    // what it showed there, whatever the picture now holds.
    std::vector<uint32_t> unannounced = after;
    std::fill_n(unannounced.begin() + 10 * span, w, 0xffffffffu);
    const platform::RowBand first_row[] = {{0, 1}};
    std::fill_n(unannounced.begin(), w, 0xff808080u);
    presenter.show_rows(unannounced.data(), w, h, span, first_row);
    std::vector<uint32_t> shown = unannounced;
    std::copy_n(after.begin() + 10 * span, w, shown.begin() + 10 * span);
    EXPECT_EQ(differing_pixels(converted(shown)), 0);

    // Nothing changed: the kept image is sent again (an Expose).
    presenter.show_rows(unannounced.data(), w, h, span, {});
    EXPECT_EQ(differing_pixels(converted(shown)), 0);
}

TEST_P(ServerPixels, APictureOfAnotherSizeIsConvertedWhole) {
    ImagePresenter presenter(*window, GetParam().transport);
    const std::vector<uint32_t> small = pattern(w - 5, h - 4, span);
    presenter.show(small.data(), w - 5, h - 4, span, true);
    std::vector<uint32_t> pixels = pattern(w, h, span);
    for (uint32_t& p : pixels) p ^= 0x00ffffffu;
    const platform::RowBand one_row[] = {{2, 1}};
    presenter.show_rows(pixels.data(), w, h, span, one_row);
    EXPECT_EQ(differing_pixels(converted(pixels)), 0);
}

INSTANTIATE_TEST_SUITE_P(Visuals, ServerPixels,
                         ::testing::Values(Case{16, ImagePresenter::Transport::shared_memory},
                                           Case{16, ImagePresenter::Transport::plain},
                                           Case{24, ImagePresenter::Transport::shared_memory},
                                           Case{24, ImagePresenter::Transport::plain}));

}  // namespace
}  // namespace jsfx::x11
