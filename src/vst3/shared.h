#pragma once
// What the processor, the controller and the editor of one plug-in instance
// share: the program (inside its host), its drawing context, the mutex that
// serialises the program's non-drawing sections, the values that cross
// threads, and the edit history. Pairing goes through a process-wide
// registry of weak references keyed by a never-reused integer id.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program.h"
#include "jsfx/program_host.h"
#include "jsfx/shared_cell.h"
#include "vst3/edit_history.h"

namespace jsfx::vst3 {

class Shared {
public:
    // Takes ownership of the program (the pointer is left empty) and wraps it
    // in a ProgramHost with the plug-in's descriptor. The program is
    // destroyed when construction fails.
    explicit Shared(std::unique_ptr<Program>& program);
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    Program& program() { return *program_host.program; }

    ProgramHost program_host;
    GfxContext gfx;
    std::mutex mutex;
    std::atomic<bool> reinitializing{false};
    std::atomic<double> latency{0};
    std::atomic<bool> restart_pending{false};
    std::atomic<double> tail{0};
    std::atomic<bool> wait_for_lock{false};
    // The audio thread is waiting for `mutex` (see AudioLock); other callers
    // let it go first.
    std::atomic<bool> audio_waiting{false};
    std::atomic<uint64_t> last_state_size{0};
    // The fields of the edit history change only under `mutex`, except the
    // atomics: the audio thread stores requested_edit, and current_edit is
    // read without the lock for quick comparisons.
    EditHistory edit_history;
    std::atomic<int32_t> current_edit{0};
    std::atomic<int32_t> requested_edit{-1};  // -1: none
    int32_t next_edit = 1;                    // stops at 65536
    int64_t registry_id = 0;
};

// What an audio block does while a non-audio caller holds the mutex: wait
// for it (for a bounded time, see AudioLock), or go out silent.
enum class AudioWhileLocked { wait, silent };

// Holds `shared`'s mutex for a non-audio caller. An audio thread that is
// already waiting for the mutex gets it first: the next holder never
// starves it.
class SharedLock {
public:
    SharedLock(Shared& shared, AudioWhileLocked audio);
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    Shared& shared_;
    AudioWhileLocked audio_;
};

// The audio thread's hold of the mutex for one block. Taken at once when it
// is free. When another caller holds it and asked the audio thread to wait,
// it is waited for, but never longer than `budget_seconds`; otherwise (and
// when the budget runs out) it is not taken and the block goes out silent.
class AudioLock {
public:
    AudioLock(Shared& shared, double budget_seconds);
    ~AudioLock();
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

    bool owns() const { return owns_; }

private:
    Shared& shared_;
    bool owns_ = false;
};

// Slider variables cross threads without the mutex (the controller reads them
// while an audio block may write them), so the shell touches them only with
// relaxed atomic loads and stores.
inline double read_slider(const Program& program, int32_t number) {
    return load_shared(program.slider[number - 1]);
}
inline void write_slider(Program& program, int32_t number, double value) {
    store_shared(program.slider[number - 1], value);
}

// Takes and drops the program's pending automation and change marks and its
// undo-point request, so that a restore is not reported back as a user edit.
void discard_program_edits(Program& program);

// After slider values and a serialized state were written into the program
// (a state load or an undo step; the caller holds the mutex): runs @init when
// it is due and @slider, drops the edit marks this caused, publishes the
// latency and asks the controller to announce it.
void settle_restored_program(Shared& shared);

// Process-wide registry: ids start at 1 and are never reused.
// Enters `shared` under a new id, which is also stored in its registry_id.
void register_shared(const std::shared_ptr<Shared>& shared);
// The live object registered under `id`, or empty.
std::shared_ptr<Shared> find_shared(int64_t id);
// Forgets `id`; the object lives on while someone still holds it.
void unregister_shared(int64_t id);

}  // namespace jsfx::vst3
