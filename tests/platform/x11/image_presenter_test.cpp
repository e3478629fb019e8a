// The picture as the server stores it, on private Xvfb servers of 16 and
// 24 bits: what xcb_get_image reads back from the editor's window is the
// framebuffer converted for the visual, through MIT-SHM and through plain
// put-image requests.
#include <gtest/gtest.h>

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

class ServerPixels : public ::testing::TestWithParam<Case> {};

TEST_P(ServerPixels, ReadBackEqualsTheConvertedFramebuffer) {
    const Case c = GetParam();
    test::PrivateXvfb server(c.depth, "320x240");
    if (server.display().empty()) GTEST_SKIP() << "Xvfb cannot be started";
    std::string error;
    std::unique_ptr<Connection> connection = Connection::open(error);
    ASSERT_TRUE(connection) << error;
    const xcb_window_t root = xcb_setup_roots_iterator(&connection->setup()).data->root;
    std::unique_ptr<Window> window = Window::create(*connection, root, 37, 23, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->format().depth, c.depth);

    ImagePresenter presenter(*window, c.transport);
    EXPECT_EQ(presenter.uses_shared_memory(), c.transport == ImagePresenter::Transport::shared_memory);
    const int32_t w = 37, h = 23, span = 40;  // rows wider than the picture, as the framebuffer's are
    const std::vector<uint32_t> pixels = pattern(w, h, span);
    presenter.show(pixels.data(), w, h, span, true);
    connection->sync();

    const PixelFormat& format = window->format();
    const size_t stride = row_bytes(format, w);
    std::vector<uint8_t> expected(stride * h);
    for (int32_t y = 0; y < h; ++y) convert_row(format, pixels.data() + y * span, w, expected.data() + y * stride);

    xcb_connection_t* x = connection->get();
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window->id(), 0, 0, w, h, ~0u), nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(static_cast<size_t>(xcb_get_image_data_length(image)), expected.size());
    const uint8_t* got = xcb_get_image_data(image);
    // Only the bits of the colour masks count: what lies outside them is the server's.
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
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Visuals, ServerPixels,
                         ::testing::Values(Case{16, ImagePresenter::Transport::shared_memory},
                                           Case{16, ImagePresenter::Transport::plain},
                                           Case{24, ImagePresenter::Transport::shared_memory},
                                           Case{24, ImagePresenter::Transport::plain}));

}  // namespace
}  // namespace jsfx::x11
