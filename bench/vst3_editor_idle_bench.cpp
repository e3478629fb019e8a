// CPU the open editor costs while nothing changes: the bundle loaded as a
// host loads it, its editor embedded into a window on the X server named by
// DISPLAY (Xvfb in the test command), and the plug frame's run loop run in
// real time for a few seconds. As in a host whose transport has stopped,
// the audio side keeps running: a drum loop played through process() on an
// audio thread before the measurement (so the editor's displays hold what
// it drew, and @gfx draws them every idle frame) and silence during it.
// Reported as percent of one core in two ways: plugin_cpu_percent, the CPU
// time spent inside the plug-in's run-loop handlers (its frame timer, the
// controller's timer, the window's socket) over wall time, which is what
// the editor costs a host; and process_cpu_percent, all CPU time of this
// process except the audio thread's over wall time, which adds the test
// host's own loop (its poll calls and wake-ups). The X server's work is not
// counted (an idle editor sends it nothing). BM_HostLoopAlone gives the host
// loop's share without any plug-in.
#include <benchmark/benchmark.h>

#include <chrono>

#include "host_audio.h"
#include "vst3/support/plug_frame.h"
#include "vst3/support/x11_host.h"

namespace {

using namespace jsfx::bench;

// The loop plays this long with the editor open before the measurement.
constexpr auto playing_time = std::chrono::milliseconds(1500);
// Then silence, for meters and displays to come to rest.
constexpr auto settle_time = std::chrono::milliseconds(settle_ms);

double process_cpu_seconds() { return cpu_seconds(CLOCK_PROCESS_CPUTIME_ID); }

void BM_IdleEditor(benchmark::State& state) {
    using namespace jsfx::test;
    if (!X11Host::display_available()) {
        state.SkipWithError("no X display");
        return;
    }
    PluginModule module;
    HostedPlugin plugin(module);
    plugin.start(sample_rate, block_frames, Vst::kSample32);
    OutputParameters outputs;
    AudioThread audio(plugin, drum_loop(), outputs);
    X11Host host;
    TestPlugFrame frame;
    MeterRelay relay(outputs, plugin.controller());
    IPtr<IPlugView> view = owned(plugin.controller()->createView("editor"));
    view->setFrame(&frame);
    frame.registerTimer(&relay, relay_interval_ms);
    if (view->attached(host.parent_handle(), kPlatformTypeX11EmbedWindowID) != kResultOk) {
        frame.unregisterTimer(&relay);
        state.SkipWithError("the editor did not open");
        return;
    }
    frame.run_for(playing_time);
    audio.set_playing(false);
    frame.run_for(settle_time);  // and into the idle rate
    double process_percent = 0, plugin_percent = 0;
    for (auto _ : state) {
        audio.next_phase();
        const auto wall_start = std::chrono::steady_clock::now();
        const double cpu_start = process_cpu_seconds();
        frame.handler_cpu_seconds = 0;
        frame.run_for(std::chrono::milliseconds(state.range(0)));
        const double audio_cpu = audio.next_phase().cpu_seconds;
        const double cpu = process_cpu_seconds() - cpu_start - audio_cpu;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        process_percent = 100.0 * cpu / wall;
        plugin_percent = 100.0 * frame.handler_cpu_seconds / wall;
    }
    state.counters["plugin_cpu_percent"] = plugin_percent;
    state.counters["process_cpu_percent"] = process_percent;
    view->removed();
    view->setFrame(nullptr);
    frame.unregisterTimer(&relay);
}
BENCHMARK(BM_IdleEditor)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same host loop with two timers that do nothing at the editor's
// intervals (16 and 30 ms): what the wake-ups alone cost this process.
class NoopTimer : public jsfx::test::HostObject<Linux::ITimerHandler> {
public:
    void PLUGIN_API onTimer() override {}
};

void BM_HostLoopAlone(benchmark::State& state) {
    jsfx::test::TestPlugFrame frame;
    NoopTimer frames, controller;
    frame.registerTimer(&frames, 16);
    frame.registerTimer(&controller, 30);
    double process_percent = 0;
    for (auto _ : state) {
        const auto wall_start = std::chrono::steady_clock::now();
        const double cpu_start = process_cpu_seconds();
        frame.run_for(std::chrono::milliseconds(state.range(0)));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        process_percent = 100.0 * (process_cpu_seconds() - cpu_start) / wall;
    }
    state.counters["process_cpu_percent"] = process_percent;
    frame.unregisterTimer(&frames);
    frame.unregisterTimer(&controller);
}
BENCHMARK(BM_HostLoopAlone)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
