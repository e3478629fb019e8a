// @gfx runs on the editor's thread while the audio sections run on the
// audio thread, on one program and without a lock. Frames that only look
// (the pointer over empty areas, the wheel there, the hit display drawn
// from the rings being written) must not change a bit of the audio, and
// under ThreadSanitizer the run must show no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

constexpr int32_t block = 512;
constexpr double rate = 48000;

// Decaying noise bursts every 100 ms at four levels, both channels different.
void drum_loop(std::vector<double>& left, std::vector<double>& right) {
    const size_t n = static_cast<size_t>(rate * 10);
    const size_t period = static_cast<size_t>(rate / 10);
    left.assign(n, 0.0);
    right.assign(n, 0.0);
    uint32_t state = 777;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t t = i % period;
        const double peak = std::pow(10.0, -0.5 * static_cast<double>((i / period) % 4));
        const double level = peak * std::exp(-static_cast<double>(t) / (0.02 * rate));
        left[i] = level * noise();
        right[i] = level * noise();
    }
}

// Settings that take the signal path through its gains and the attack.
void set_up(EditorRig& rig) {
    const double settings[] = {1, 40, 0.7, 3, 0, 2, 300, -1.5, 0, 2};
    for (int n = 1; n <= 10; ++n) rig.host().set_slider(n, true, settings[n - 1]);
}

std::vector<double> render(EditorRig& rig, const std::vector<double>& left, const std::vector<double>& right) {
    std::vector<double> out(2 * left.size());
    std::vector<double> out_l(block), out_r(block);
    for (size_t pos = 0; pos + block <= left.size(); pos += block) {
        const double* inputs[2] = {left.data() + pos, right.data() + pos};
        double* outputs[2] = {out_l.data(), out_r.data()};
        rig.host().run_block(inputs, 2, outputs, 2, block, nullptr, nullptr);
        for (int32_t i = 0; i < block; ++i) {
            out[2 * (pos + i)] = out_l[i];
            out[2 * (pos + i) + 1] = out_r[i];
        }
    }
    return out;
}

TEST(GfxAudioConcurrency, FramesThatOnlyLookLeaveTheAudioBitIdentical) {
    std::vector<double> left, right;
    drum_loop(left, right);

    EditorRig quiet;
    set_up(quiet);
    const std::vector<double> expected = render(quiet, left, right);

    EditorRig rig;
    set_up(rig);
    std::atomic<bool> audio_done{false};
    std::atomic<int> frames{0};
    std::thread editor([&] {
        // Over the hit display, the footer's empty end, the gap between the
        // header and the display, and outside the window; the wheel turns
        // wherever the pointer is.
        const double spots[][2] = {{250, 200}, {400, 420}, {300, 40}, {-1, -1}};
        for (int i = 0; !audio_done.load() || i < 4; ++i) {
            const auto& at = spots[i % 4];
            rig.wheel(i % 2 == 0 ? 1 : -2);
            rig.move(at[0], at[1]);
            frames.fetch_add(1);
        }
    });
    while (frames.load() == 0) std::this_thread::yield();  // the editor is running
    const std::vector<double> shaped = render(rig, left, right);
    const int during_audio = frames.load();
    audio_done.store(true);
    editor.join();

    EXPECT_GT(during_audio, 2);
    std::printf("%d editor frames while the audio ran\n", during_audio);
    ASSERT_EQ(shaped.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < shaped.size(); ++i) {
        if (std::memcmp(&shaped[i], &expected[i], sizeof(double)) != 0) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(rig.slider(n), quiet.slider(n)) << "slider " << n;
    // The display followed the audio: the last frames saw hits.
    EXPECT_GT(rig.program().hit_w, 4);
}

}  // namespace
}  // namespace jsfx::test
