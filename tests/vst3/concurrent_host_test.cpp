// The loaded bundle with audio running in real time on its own thread while
// the host's main thread saves, loads and mirrors state and sets parameters
// back to back, as hosts do around an autosave or a preset browser. Run under
// ThreadSanitizer by the test command: any data race fails it. No process()
// call may stall behind the main thread's calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "vst3/support/hosted_plugin.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

constexpr double sample_rate = 48000;
constexpr int32 block_frames = 480;  // 10 ms
constexpr auto block_duration = std::chrono::microseconds(10000);
constexpr auto run_time = std::chrono::seconds(3);
constexpr ParamID attack_id = 2;
// A stalled audio thread loses many blocks in a row (half a second and more
// behind back-to-back state calls). The bound sits well below that but far
// enough above one block that a busy machine's scheduler, with other tests
// running beside this one, cannot fail it; sanitizers slow the block itself.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr auto longest_allowed = 20 * block_duration;
#else
constexpr auto longest_allowed = 10 * block_duration;
#endif

struct AudioReport {
    Clock::duration longest{};
    int64_t blocks = 0;
};

// Blocks at the pace of a real audio device, each with a change of Attack,
// until `stop` is set.
AudioReport run_audio(HostedPlugin& plugin, const std::atomic<bool>& stop) {
    const auto input = as_samples<float>(drum_hits(48000));
    ProcessBlock<float> block(block_frames);
    ParameterChanges changes;
    block.data.inputParameterChanges = &changes;
    AudioReport report;
    auto due = Clock::now();
    for (size_t start = 0; !stop; start = (start + block_frames) % (input[0].size() - block_frames)) {
        changes.clear();
        changes.add(attack_id, static_cast<int32>(report.blocks % block_frames), (report.blocks % 100) / 100.0);
        block.load(input, start);
        const auto begin = Clock::now();
        plugin.process(block);
        report.longest = std::max(report.longest, Clock::now() - begin);
        ++report.blocks;
        due += block_duration;
        std::this_thread::sleep_until(due);
    }
    return report;
}

TEST(ConcurrentHost, StateCallsBesideRunningAudioNeitherRaceNorStallIt) {
    PluginModule module;
    HostedPlugin plugin(module);
    ASSERT_EQ(plugin.start(sample_rate, block_frames), kResultOk);
    std::atomic<bool> stop{false};
    AudioReport audio;
    std::thread audio_thread([&] { audio = run_audio(plugin, stop); });

    int64_t rounds = 0;
    for (const auto end = Clock::now() + run_time; Clock::now() < end; ++rounds) {
        tresult result = kResultFalse;
        const std::string state = plugin.get_state(&result);
        ASSERT_EQ(result, kResultOk);
        ASSERT_EQ(plugin.set_state(state), kResultOk);
        ByteStream stream(state);
        ASSERT_EQ(plugin.controller()->setComponentState(&stream), kResultOk);
        plugin.controller()->setParamNormalized(attack_id, (rounds % 10) / 10.0);
        plugin.controller()->setParamNormalized(1001, 0.0);  // an undo request: the edit history's lock
        plugin.tick();  // the controller's timer mirrors the program's sliders
    }
    stop = true;
    audio_thread.join();

    const double longest_ms = std::chrono::duration<double, std::milli>(audio.longest).count();
    std::printf("%lld state rounds beside %lld blocks; longest process() call %.3f ms\n",
                static_cast<long long>(rounds), static_cast<long long>(audio.blocks), longest_ms);
    ::testing::Test::RecordProperty("longest_process_us", static_cast<int>(longest_ms * 1000));
    EXPECT_GT(rounds, 100);
    EXPECT_LT(audio.longest, longest_allowed);
}

}  // namespace
}  // namespace jsfx::test
