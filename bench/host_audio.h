#pragma once
// A host's audio side for the editor benchmarks: a loop of drum hits (or
// silence) fed through process() in real time on a thread of its own, each
// call timed, and the plug-in's output parameters (its meters) passed on to
// its controller on the UI thread, as hosts do.
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "vst3/support/hosted_plugin.h"

namespace jsfx::bench {

using namespace Steinberg;
using jsfx::test::HostedPlugin;
using Clock = std::chrono::steady_clock;

constexpr double sample_rate = 48000;
constexpr int32_t block_frames = 256;
// A bar of eighth notes at 120 beats per minute.
constexpr size_t hit_spacing = 12000;
constexpr size_t loop_frames = 8 * hit_spacing;
// How often the host's loop passes meter values on to the controller.
constexpr int relay_interval_ms = 16;
// After the signal changes, meters and displays come into their steady
// motion within this time: Kaltrop's hit display fades the outlines of
// earlier hits over 1.5 s after the last one.
constexpr int32_t settle_ms = 2000;
// After the loop stops, displays come to rest within this time: Kaltrop's
// hit display shows a hit until it is 6 s old.
constexpr int32_t rest_ms = 7000;

inline double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The loop: a bar of decaying noise bursts in stereo, the same on every call.
inline const std::vector<std::vector<float>>& drum_loop() {
    static const std::vector<std::vector<float>> loop =
        jsfx::test::as_samples<float>(jsfx::test::drum_hits(loop_frames, hit_spacing));
    return loop;
}

// The output parameter changes of one block (a plug-in's meters), made
// without allocation; after each block the last value of every parameter is
// published, and the UI thread passes it to the controller, as hosts do.
class OutputParameters : public test::HostObject<Vst::IParameterChanges> {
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
    struct Queue : test::HostObject<Vst::IParamValueQueue> {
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
class MeterRelay : public test::HostObject<Linux::ITimerHandler> {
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
    test::ProcessBlock<float> block_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> playing_{true};
    std::atomic<int> phase_{0};
    int last_phase_ = -1;
    Phase phases_[phase_slots];
    std::thread thread_;
};

}  // namespace jsfx::bench
