// The least that one frame of the editor costs at its size, whatever the
// script draws: the full-window background (fill_rect, as gfx_rect fills
// it), the view's comparison of every row with the last frame and the copy
// of the rows that changed, and their conversion into the window's image.
// Nothing else is drawn.
//
// Every step is taken at its cheapest, so that this is a floor:
// - while audio plays, at least the hit display's rows (half of the
//   editor's height) change in every frame; here only those change, each
//   in its first pixel, so the comparison of a changed row stops at once;
// - a changed row is converted as soon as it is copied, while the view
//   converts in a pass of its own.
//
// Arguments: the content scale, and what the caches hold (cold_caches.h).
// The view's trace while playing has a goal of 25 ms per second, which at 60
// frames per second is 0.42 ms per frame: the slept case is this floor as
// the editor meets it in a host.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cold_caches.h"
#include "effect/kaltrop_program.h"
#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "platform/x11/pixel_convert.h"

namespace {

constexpr uint32_t background = 0xff202428;
// The share of the rows, in the middle of the window, that change.
constexpr double changing_share = 0.5;

// The layout of a 24-bit TrueColor visual on a little-endian server: the
// framebuffer's own.
constexpr jsfx::x11::PixelFormat window_format{24, 32, 32, false, 0xff0000, 0xff00, 0xff};

void BM_FrameFloor(benchmark::State& state) {
    const auto scale = static_cast<int32_t>(state.range(0));
    const jsfx::ProgramDescriptor& descriptor = *jsfx::program_descriptor();
    const int32_t width = descriptor.gfx_width * scale;
    const int32_t height = descriptor.gfx_height * scale;
    jsfx::MemBitmap framebuffer(width, height);
    uint32_t* const pixels = framebuffer.bits();
    const int32_t span = framebuffer.row_span();
    const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint32_t);
    std::vector<uint32_t> last_frame(static_cast<size_t>(width) * height);
    const size_t image_stride = jsfx::x11::row_bytes(window_format, width);
    std::vector<uint8_t> image(image_stride * height);
    const auto changing_first = static_cast<int32_t>(height * (1 - changing_share) / 2);
    const auto changing_end = changing_first + static_cast<int32_t>(height * changing_share);

    jsfx::bench::CacheState caches(state.range(1));
    uint32_t frame = 0;
    for (auto _ : state) {
        caches.before_frame(state);
        ++frame;
        jsfx::fill_rect(framebuffer, 0, 0, width, height, background, 1, jsfx::blend_mode::copy);
        for (int32_t y = changing_first; y < changing_end; ++y) pixels[static_cast<size_t>(y) * span] = frame;

        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * span;
            uint32_t* kept = last_frame.data() + static_cast<size_t>(y) * width;
            if (std::memcmp(row, kept, row_bytes) != 0) {
                std::memcpy(kept, row, row_bytes);
                jsfx::x11::convert_row(window_format, row, width, image.data() + image_stride * y);
            }
        }
        benchmark::DoNotOptimize(image.data());
    }
}

}  // namespace

BENCHMARK(BM_FrameFloor)->ArgsProduct({{1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
