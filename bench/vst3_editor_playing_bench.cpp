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
// with the loop playing and, for the idle figure, with silence fed. And
// process()'s worst and mean wall time in microseconds, with the editor
// closed and open. Absolute figures drift with the machine's load; the
// ratio to ZamCompX2 from the same run drifts less.
//
// The bundle under test is $KALTROP_VST3_BUNDLE or the one the build made;
// without ZamCompX2 installed only Kaltrop's figures are given.
// $KALTROP_BENCH_PHASE_MS shortens each measured phase (the test suite runs
// it briefly).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "vst3/support/hosted_plugin.h"
#include "vst3/support/plug_frame.h"
#include "vst3/support/x11_host.h"

namespace {

using namespace Steinberg;
using Clock = std::chrono::steady_clock;
using jsfx::test::HostedPlugin;

constexpr double sample_rate = 48000;
constexpr int32_t block_frames = 256;
// A bar of eighth notes at 120 beats per minute.
constexpr size_t hit_spacing = 12000;
constexpr size_t loop_frames = 8 * hit_spacing;
constexpr int32_t default_phase_ms = 4000;
// How often the host's loop passes meter values on to the controller.
constexpr int relay_interval_ms = 16;
// Meters and displays come to rest (or into their steady motion) after a
// change of signal before a phase is measured (shorter phases, shorter
// settling).
constexpr int32_t max_settle_ms = 1000;
const char zam_comp_binary[] = "/usr/lib/vst3/ZamCompX2.vst3/Contents/x86_64-linux/ZamCompX2.so";

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

int32_t phase_ms() {
    const char* text = std::getenv("KALTROP_BENCH_PHASE_MS");
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : default_phase_ms;
}

// The output parameter changes of one block (a plug-in's meters), made
// without allocation; after each block the last value of every parameter is
// published, and the UI thread passes it to the controller, as hosts do.
class OutputParameters : public jsfx::test::HostObject<Vst::IParameterChanges> {
public:
    static constexpr int32 max_parameters = 64;
    static constexpr int32 max_points = 32;

    int32 PLUGIN_API getParameterCount() override { return count_; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        return index >= 0 && index < count_ ? &queues_[static_cast<size_t>(index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override {
        for (index = 0; index < count_; ++index)
            if (queues_[static_cast<size_t>(index)].id == id) return &queues_[static_cast<size_t>(index)];
        if (count_ == max_parameters) return nullptr;
        Queue& queue = queues_[static_cast<size_t>(count_++)];
        queue.id = id;
        queue.count = 0;
        return &queue;
    }

    // Audio thread, after process(): publishes and forgets the block's changes.
    void publish() {
        for (int32 i = 0; i < count_; ++i) {
            const Queue& queue = queues_[static_cast<size_t>(i)];
            if (queue.count == 0) continue;
            Latest* slot = slot_of(queue.id);
            if (!slot) continue;
            slot->value = queue.points[static_cast<size_t>(queue.count - 1)].second;
            slot->fresh.store(true, std::memory_order_release);
        }
        count_ = 0;
    }
    // UI thread: the values published since the last call, to `controller`.
    void deliver(Vst::IEditController* controller) {
        const int32 used = used_.load(std::memory_order_acquire);
        for (int32 i = 0; i < used; ++i) {
            Latest& slot = latest_[static_cast<size_t>(i)];
            if (slot.fresh.exchange(false, std::memory_order_acquire))
                controller->setParamNormalized(slot.id, slot.value.load());
        }
    }

private:
    struct Queue : jsfx::test::HostObject<Vst::IParamValueQueue> {
        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return count; }
        tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override {
            if (index < 0 || index >= count) return kInvalidArgument;
            offset = points[static_cast<size_t>(index)].first;
            value = points[static_cast<size_t>(index)].second;
            return kResultOk;
        }
        tresult PLUGIN_API addPoint(int32 offset, Vst::ParamValue value, int32& index) override {
            if (count == max_points) return kResultFalse;
            index = count++;
            points[static_cast<size_t>(index)] = {offset, value};
            return kResultOk;
        }
        Vst::ParamID id = 0;
        int32 count = 0;
        std::array<std::pair<int32, double>, max_points> points{};
    };
    struct Latest {
        Vst::ParamID id = 0;
        std::atomic<double> value{0};
        std::atomic<bool> fresh{false};
    };

    // Slots are taken by the audio thread only, once per parameter.
    Latest* slot_of(Vst::ParamID id) {
        const int32 used = used_.load(std::memory_order_relaxed);
        for (int32 i = 0; i < used; ++i)
            if (latest_[static_cast<size_t>(i)].id == id) return &latest_[static_cast<size_t>(i)];
        if (used == max_parameters) return nullptr;
        latest_[static_cast<size_t>(used)].id = id;
        used_.store(used + 1, std::memory_order_release);
        return &latest_[static_cast<size_t>(used)];
    }

    std::array<Queue, max_parameters> queues_;
    int32 count_ = 0;
    std::array<Latest, max_parameters> latest_;
    std::atomic<int32> used_{0};
};

// The host's timer that passes the published meter values on.
class MeterRelay : public jsfx::test::HostObject<Linux::ITimerHandler> {
public:
    MeterRelay(OutputParameters& outputs, Vst::IEditController* controller) : outputs_(outputs), controller_(controller) {}
    void PLUGIN_API onTimer() override { outputs_.deliver(controller_); }

private:
    OutputParameters& outputs_;
    Vst::IEditController* controller_;
};

// process() timing and the audio thread's CPU over one phase.
struct AudioFigures {
    double worst_us = 0;
    double mean_us = 0;
    double cpu_seconds = 0;
};

// A host's audio thread: blocks of the loop (or silence) through process()
// at the pace of real time, each call timed.
class AudioThread {
public:
    AudioThread(HostedPlugin& plugin, const std::vector<std::vector<float>>& loop, OutputParameters& outputs)
        : plugin_(plugin), loop_(loop), outputs_(outputs), block_(block_frames) {
        block_.data.outputParameterChanges = &outputs_;
        thread_ = std::thread([this] { run(); });
    }
    ~AudioThread() {
        stop_ = true;
        thread_.join();
    }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void set_playing(bool playing) { playing_ = playing; }
    // Starts a new phase; the figures of the one that ends.
    AudioFigures next_phase() {
        const int ending = phase_.load();
        phase_ = ending + 1;
        // The thread may finish one more block of the ending phase.
        std::this_thread::sleep_for(block_period() * 2);
        const Phase& p = phases_[ending % phase_slots];
        AudioFigures figures;
        const uint64_t calls = p.calls.load();
        figures.worst_us = static_cast<double>(p.worst_ns.load()) * 1e-3;
        figures.mean_us = calls ? static_cast<double>(p.total_ns.load()) * 1e-3 / static_cast<double>(calls) : 0;
        figures.cpu_seconds = static_cast<double>(p.cpu_ns.load()) * 1e-9;
        return figures;
    }

private:
    static constexpr int phase_slots = 4;
    struct Phase {
        std::atomic<uint64_t> worst_ns{0}, total_ns{0}, cpu_ns{0}, calls{0};
    };

    static Clock::duration block_period() {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block_frames / sample_rate));
    }

    void run() {
        Clock::time_point due = Clock::now();
        size_t position = 0;
        while (!stop_) {
            if (playing_) {
                block_.load(loop_, position);
            } else {
                for (auto& channel : block_.in) std::fill(channel.begin(), channel.end(), 0.0f);
            }
            position = (position + block_frames) % loop_frames;
            const int phase = phase_.load();
            Phase& p = phases_[phase % phase_slots];
            if (phase != last_phase_) {
                p.worst_ns = p.total_ns = p.cpu_ns = p.calls = 0;
                last_phase_ = phase;
            }
            const double cpu_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
            const Clock::time_point start = Clock::now();
            plugin_.process(block_);
            outputs_.publish();
            const auto ns = static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
            p.cpu_ns += static_cast<uint64_t>((cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start) * 1e9);
            p.worst_ns = std::max(p.worst_ns.load(), ns);
            p.total_ns += ns;
            p.calls += 1;
            due += block_period();
            std::this_thread::sleep_until(due);
        }
    }

    HostedPlugin& plugin_;
    const std::vector<std::vector<float>>& loop_;
    OutputParameters& outputs_;
    jsfx::test::ProcessBlock<float> block_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> playing_{true};
    std::atomic<int> phase_{0};
    int last_phase_ = -1;
    Phase phases_[phase_slots];
    std::thread thread_;
};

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
    const std::chrono::milliseconds settle_time(std::min<int32_t>(max_settle_ms, static_cast<int32_t>(duration.count())));
    static const std::vector<std::vector<float>> loop =
        jsfx::test::as_samples<float>(jsfx::test::drum_hits(loop_frames, hit_spacing));
    PluginFigures figures;
    HostedPlugin plugin(module);
    plugin.start(sample_rate, block_frames, Vst::kSample32);
    OutputParameters outputs;
    AudioThread audio(plugin, loop, outputs);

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
        frame.run_for(settle_time);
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
