// What the open editor costs a host while a drum loop plays, next to
// ZamCompX2 (Debian's zam-plugins, a compressor with animated meters) in the
// same run. Each plug-in is loaded as a host loads it (dlopen of the
// bundle's shared object), its editor embedded into a window on the X
// server named by DISPLAY, the plug frame's run loop run in real time on
// this thread, and a drum loop fed through process() in real time on an
// audio thread of its own.
//
// Per plug-in, percent of one core over wall time:
//   ui_cpu: CPU time inside the plug-in's run-loop handlers (its timers and
//     sockets) on the UI thread, as vst3_editor_idle_bench counts it;
//   editor_cpu: all CPU time of this process except the audio thread's
//     (adds the host loop and any thread the editor starts, such as a
//     software OpenGL renderer's);
// with the loop playing and, for the idle figure, with silence fed once the
// displays have come to rest. And
// process()'s worst and mean wall time in microseconds, with the editor
// closed and open. Absolute figures drift with the machine's load; the
// ratio to ZamCompX2 from the same run drifts less.
//
// The bundle under test is $KALTROP_VST3_BUNDLE or the one the build made;
// without ZamCompX2 installed only Kaltrop's figures are given.
// $KALTROP_BENCH_PHASE_MS shortens each measured phase (the test suite runs
// it briefly).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host_audio.h"
#include "vst3/support/plug_frame.h"
#include "vst3/support/x11_host.h"

namespace {

using namespace jsfx::bench;

constexpr int32_t default_phase_ms = 4000;
const char zam_comp_binary[] = "/usr/lib/vst3/ZamCompX2.vst3/Contents/x86_64-linux/ZamCompX2.so";

int32_t phase_ms() {
    const char* text = std::getenv("KALTROP_BENCH_PHASE_MS");
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : default_phase_ms;
}

struct EditorFigures {
    double ui_cpu_percent = 0;
    double editor_cpu_percent = 0;
    AudioFigures audio;
};

// Runs the plug frame's loop for `duration` and measures it.
EditorFigures measure_open(jsfx::test::TestPlugFrame& frame, AudioThread& audio, std::chrono::milliseconds duration) {
    audio.next_phase();
    frame.handler_cpu_seconds = 0;
    const Clock::time_point wall_start = Clock::now();
    const double process_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    frame.run_for(duration);
    const double wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
    const double process_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start;
    EditorFigures figures;
    figures.audio = audio.next_phase();
    figures.ui_cpu_percent = 100.0 * frame.handler_cpu_seconds / wall;
    figures.editor_cpu_percent = 100.0 * (process_cpu - figures.audio.cpu_seconds) / wall;
    return figures;
}

// One plug-in's figures: process() with the editor closed, then the open
// editor with the loop playing and with silence.
struct PluginFigures {
    bool opened = false;
    AudioFigures closed;
    EditorFigures playing;
    EditorFigures idle;
};

PluginFigures measure_plugin(jsfx::test::PluginModule& module, std::chrono::milliseconds duration) {
    // Each phase starts once the displays have settled (shorter phases, shorter settling).
    const std::chrono::milliseconds settle_time(std::min<int32_t>(settle_ms, static_cast<int32_t>(duration.count())));
    const std::chrono::milliseconds rest_time(
        std::min<int64_t>(rest_ms, int64_t{rest_ms} * duration.count() / default_phase_ms));
    PluginFigures figures;
    HostedPlugin plugin(module);
    plugin.start(sample_rate, block_frames, Vst::kSample32);
    OutputParameters outputs;
    AudioThread audio(plugin, drum_loop(), outputs);

    // Editor closed: the host's loop still ticks the controller's timers.
    std::this_thread::sleep_for(settle_time);
    audio.next_phase();
    for (const Clock::time_point end = Clock::now() + duration; Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(relay_interval_ms));
        plugin.tick();
        outputs.deliver(plugin.controller());
    }
    figures.closed = audio.next_phase();

    jsfx::test::X11Host host;
    jsfx::test::TestPlugFrame frame;
    MeterRelay relay(outputs, plugin.controller());
    IPtr<IPlugView> view = owned(plugin.controller()->createView(Vst::ViewType::kEditor));
    if (!view) return figures;
    view->setFrame(&frame);
    frame.registerTimer(&relay, relay_interval_ms);
    if (view->attached(host.parent_handle(), kPlatformTypeX11EmbedWindowID) == kResultOk) {
        figures.opened = true;
        frame.run_for(settle_time);
        figures.playing = measure_open(frame, audio, duration);
        audio.set_playing(false);
        frame.run_for(rest_time);
        figures.idle = measure_open(frame, audio, duration);
        view->removed();
    }
    frame.unregisterTimer(&relay);
    view->setFrame(nullptr);
    return figures;
}

void report(benchmark::State& state, const std::string& prefix, const PluginFigures& f) {
    state.counters[prefix + "ui_cpu_percent"] = f.playing.ui_cpu_percent;
    state.counters[prefix + "editor_cpu_percent"] = f.playing.editor_cpu_percent;
    state.counters[prefix + "idle_ui_cpu_percent"] = f.idle.ui_cpu_percent;
    state.counters[prefix + "idle_editor_cpu_percent"] = f.idle.editor_cpu_percent;
    state.counters[prefix + "process_worst_us_closed"] = f.closed.worst_us;
    state.counters[prefix + "process_worst_us_open"] = f.playing.audio.worst_us;
    state.counters[prefix + "process_mean_us_closed"] = f.closed.mean_us;
    state.counters[prefix + "process_mean_us_open"] = f.playing.audio.mean_us;
}

void BM_EditorPlaying(benchmark::State& state) {
    if (!jsfx::test::X11Host::display_available()) {
        state.SkipWithError("no X display");
        return;
    }
    const std::chrono::milliseconds duration(phase_ms());
    const bool zam_present = access(zam_comp_binary, R_OK) == 0;
    PluginFigures ours, zam;
    for (auto _ : state) {
        {
            jsfx::test::PluginModule module;
            ours = measure_plugin(module, duration);
        }
        if (zam_present) {
            jsfx::test::PluginModule module(zam_comp_binary);
            zam = measure_plugin(module, duration);
        }
    }
    if (!ours.opened) {
        state.SkipWithError("the editor did not open");
        return;
    }
    report(state, "", ours);
    if (!zam_present || !zam.opened) {
        state.SetLabel(zam_present ? "ZamCompX2's editor did not open" : "ZamCompX2 not installed");
        return;
    }
    report(state, "zam_", zam);
    if (zam.playing.ui_cpu_percent > 0)
        state.counters["ui_cpu_ratio_to_zam"] = ours.playing.ui_cpu_percent / zam.playing.ui_cpu_percent;
    if (zam.playing.editor_cpu_percent > 0)
        state.counters["editor_cpu_ratio_to_zam"] = ours.playing.editor_cpu_percent / zam.playing.editor_cpu_percent;
}
BENCHMARK(BM_EditorPlaying)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
