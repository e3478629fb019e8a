#include "vst3/shared.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include <immintrin.h>

#include "vst3/plugin_info.h"
#include "vst3/sample_counts.h"

namespace jsfx::vst3 {

namespace {
// However long the block, the audio thread waits no longer than this.
constexpr double max_audio_wait_s = 0.005;
}  // namespace

Shared::Shared(std::unique_ptr<Program>& program) : program_host(program, plugin_info().program_descriptor()) {
    program_host.use_sample_loop(plugin_info().sample_loop);
}

SharedLock::SharedLock(Shared& shared, AudioWhileLocked audio) : shared_(shared), audio_(audio) {
    // A waiting audio thread holds the mutex for one block at most, and for
    // no longer than its budget does it wait: yielding here is bounded.
    while (shared_.audio_waiting) std::this_thread::yield();
    if (audio_ == AudioWhileLocked::wait) shared_.wait_for_lock = true;
    shared_.mutex.lock();
}

SharedLock::~SharedLock() {
    if (audio_ == AudioWhileLocked::wait) shared_.wait_for_lock = false;
    shared_.mutex.unlock();
}

AudioLock::AudioLock(Shared& shared, double budget_seconds) : shared_(shared) {
    owns_ = shared_.mutex.try_lock();
    if (owns_ || !shared_.wait_for_lock) return;
    // Spinning instead of blocking: a blocked thread cannot give up at a
    // deadline, and a yielding one may lose its processor for longer than
    // the budget. The holder is told to let this thread go next.
    using Clock = std::chrono::steady_clock;
    const double budget = budget_seconds > 0 ? std::min(budget_seconds, max_audio_wait_s) : 0.0;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget));
    shared_.audio_waiting = true;
    while (!(owns_ = shared_.mutex.try_lock()) && Clock::now() < deadline) _mm_pause();
    shared_.audio_waiting = false;
}

AudioLock::~AudioLock() {
    if (owns_) shared_.mutex.unlock();
}

void discard_program_edits(Program& program) {
    for (auto& word : program.automate_mask) word.exchange(0);
    for (auto& word : program.change_mask) word.exchange(0);
    program.undo_point.exchange(0);
}

void settle_restored_program(Shared& shared) {
    ProgramHost& host = shared.program_host;
    Program& program = shared.program();
    host.sliders_changed = true;
    if (host.need_init) host.run_init(false);
    if (host.sliders_changed) {
        program.on_slider();
        host.sliders_changed = false;
    }
    discard_program_edits(program);
    shared.latency = published_latency(program.pdc_delay);
    shared.restart_pending = true;
}

namespace {

// The one process-wide registry, with its own lock and a narrow interface.
class SharedRegistry {
public:
    void enter(const std::shared_ptr<Shared>& shared) {
        std::lock_guard<std::mutex> lock(mutex_);
        const int64_t id = next_id_++;
        shared->registry_id = id;
        entries_[id] = shared;
    }

    std::shared_ptr<Shared> find(int64_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = entries_.find(id);
        return it == entries_.end() ? nullptr : it->second.lock();
    }

    void remove(int64_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(id);
    }

private:
    std::mutex mutex_;
    std::map<int64_t, std::weak_ptr<Shared>> entries_;
    int64_t next_id_ = 1;
};

SharedRegistry& registry() {
    static SharedRegistry instance;
    return instance;
}

// Constructed at module load, so the registry exists before any processor starts.
[[maybe_unused]] const SharedRegistry& registry_at_load = registry();

}  // namespace

void register_shared(const std::shared_ptr<Shared>& shared) { registry().enter(shared); }

std::shared_ptr<Shared> find_shared(int64_t id) { return registry().find(id); }

void unregister_shared(int64_t id) { registry().remove(id); }

}  // namespace jsfx::vst3
