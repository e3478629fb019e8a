// Anti-aliased batches composite the coverage an earlier frame kept for the
// same fills. A frame drawn so must match, pixel for
// pixel, the same frame drawn by a context that never saw the strokes:
// under every blend mode and opacity, over another background, with
// batches cut by exact lines, strokes leaving the bitmap, runs the flush
// blends as dense words, and fills joining a batch of strokes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

constexpr int width = 96;
constexpr int height = 64;

// An envelope of short segments as a display draws it: a sloped segment
// per column, flat where neighbouring columns share a row (an exact line
// that ends the batch).
std::vector<LineValues> envelope(double phase) {
    std::vector<LineValues> lines;
    double last = 32;
    for (int x = 1; x < width; ++x) {
        const double y = 32 + std::round(20 * std::sin(x * 0.21 + phase) * std::exp(-x * 0.02)) + 0.3;
        lines.push_back({x - 1.0, last, static_cast<double>(x), y});
        last = y;
    }
    return lines;
}

struct Scene {
    const char* name;
    std::function<void(Program&)> draw;
};

void set_style(Program& p, double alpha, int mode) {
    p.gfx_r = 0.9, p.gfx_g = 0.6, p.gfx_b = 0.2, p.gfx_a = alpha, p.gfx_a2 = 1, p.gfx_mode = mode;
}

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = {
        {"an envelope cut by flat segments",
         [](Program& p) { gfx_lines_values(p, envelope(0), 1); }},
        {"one batch of long shallow strokes (dense words)",
         [](Program& p) {
             gfx_lines_values(p, std::vector<LineValues>{{2, 10.2, 90, 12.7}, {3, 11.6, 88, 14.1}, {1, 40.5, 95, 43}},
                              1);
         }},
        {"strokes leaving the bitmap on every side",
         [](Program& p) {
             gfx_lines_values(p, std::vector<LineValues>{{-20, 5.5, 10, 30}, {90, 3, 130, 50}, {40, -15, 45, 20},
                                                         {50, 50, 60, 90}, {-1e9, -1e9, 1e9, 1e9}},
                              1);
         }},
        {"the same batch twice in one frame, then a second style",
         [](Program& p) {
             const std::vector<LineValues> zigzag{{10, 10, 20, 25}, {20, 25, 30, 12}, {30, 12, 44, 30}};
             gfx_lines_values(p, zigzag, 1);
             gfx_lines_values(p, zigzag, 1);
             p.gfx_a = p.gfx_a * 0.5;
             gfx_lines_values(p, zigzag, 1);
         }},
        {"a fill joins a batch of strokes",
         [](Program& p) {
             gfx_lines_values(p, std::vector<LineValues>{{5, 5, 30, 40}, {30, 40, 60, 8}}, 1);
             double x = 40, y = 30, r = 9, fill = 1, aa = 1;
             double* args[] = {&x, &y, &r, &fill, &aa};
             gfx_circle(p, 5, args);
             gfx_lines_values(p, std::vector<LineValues>{{60, 8, 80, 50}}, 1);
         }},
        {"controls: a large disc, an arc and a rounded frame, each a batch of its own",
         [](Program& p) {
             auto call = [&p](double (*f)(Program&, int, double* const*), std::vector<double> values) {
                 std::vector<double*> args;
                 for (double& v : values) args.push_back(&v);
                 f(p, static_cast<int>(args.size()), args.data());
             };
             call(gfx_circle, {30, 30, 24, 1, 1});
             p.gfx_g = 0.1;
             call(gfx_arc, {70, 30, 18, -2.1, 2.4, 1});
             p.gfx_b = 0.7;
             call(gfx_roundrect, {4, 40, 85, 20, 7, 1});
         }},
    };
    return all;
}

// A context in frame `frames.size()` of its life, each frame drawn with the
// scene at the frame's opacity over the frame's background.
struct FrameRun {
    struct Frame {
        double alpha;
        uint32_t background;
    };

    FrameRun(const Scene& scene, int mode, const std::vector<Frame>& frames) {
        program.gfx = &gfx;
        program.gfx_hq = 1;
        program.gfx_clear = -1;
        for (const Frame& f : frames) {
            gfx.begin_frame(program, width, height, 1);
            clear_bitmap(gfx.framebuffer, f.background);
            set_style(program, f.alpha, mode);
            scene.draw(program);
            gfx.end_frame();
        }
    }

    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> out;
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = gfx.framebuffer.bits() + y * gfx.framebuffer.row_span();
            out.insert(out.end(), row, row + width);
        }
        return out;
    }

    test::TestProgram program;
    GfxContext gfx;
};

TEST(GfxContextHqTest, KeptStrokeBatchesCompositeAsTheStrokes) {
    constexpr uint32_t dark = 0xff102030, light = 0xffe0d0c0;
    for (const Scene& scene : scenes()) {
        for (int mode = 0; mode <= 5; ++mode) {
            for (const double alpha : {1.0, 0.45, 0.02, 1.7}) {
                SCOPED_TRACE(testing::Message() << scene.name << ", mode " << mode << ", opacity " << alpha);
                const FrameRun fresh(scene, mode, {{alpha, light}});
                const FrameRun again(scene, mode, {{0.8, dark}, {alpha, light}});
                EXPECT_GT(again.gfx.hq_batches.batch_count(), 0u);
                ASSERT_EQ(again.pixels(), fresh.pixels());
            }
        }
    }
}

// Batches a frame does not draw are dropped at its end; those it draws stay.
TEST(GfxContextHqTest, FramesKeepOnlyTheBatchesTheyDraw) {
    const Scene moving{"an envelope that moves", [phase = 0.0](Program& p) mutable {
                           gfx_lines_values(p, envelope(phase), 1);
                           phase += 0.5;
                       }};
    const Scene& still = scenes()[0];
    const size_t one_frame = FrameRun(still, 0, {{1, 0xff000000}}).gfx.hq_batches.batch_count();
    ASSERT_GT(one_frame, 1u);
    EXPECT_EQ(FrameRun(still, 0, {{1, 0xff000000}, {1, 0xff000000}, {1, 0xff000000}}).gfx.hq_batches.batch_count(),
              one_frame);
    EXPECT_LE(FrameRun(moving, 0, std::vector<FrameRun::Frame>(6, {1, 0xff000000})).gfx.hq_batches.batch_count(),
              2 * one_frame);
}

// A still scene kept over many frames while a moving one is kept and
// dropped in each: the store is compacted, stays bounded, and what it moved
// still composites as the strokes do.
TEST(GfxContextHqTest, CompactedStoreStillCompositesAsTheStrokes) {
    double phase = 0;
    // The moving one first, so that compacting moves the still one's batches.
    const Scene moving_and_still{"a moving envelope and a still one", [&phase](Program& p) {
                                     gfx_lines_values(p, envelope(phase), 1);
                                     gfx_lines_values(p, envelope(0), 1);
                                     phase += 0.37;
                                 }};
    constexpr int frames = 80;
    const FrameRun again(moving_and_still, 0, std::vector<FrameRun::Frame>(frames, {0.7, 0xff000000}));
    const HqKeptBatches& kept = again.gfx.hq_batches;
    EXPECT_LE(kept.stored_bytes(), 2 * kept.live_bytes() + (size_t{64} << 10));
    phase -= 0.37;  // the last frame once more, from nothing kept
    const FrameRun fresh(moving_and_still, 0, {{0.7, 0xff000000}});
    EXPECT_EQ(again.pixels(), fresh.pixels());
}

}  // namespace
}  // namespace jsfx
