#pragma once
// A periodic main-thread timer for plug-ins on Linux. There is no system
// timer a plug-in may use there: the host lends its run loop
// (Linux::IRunLoop, offered by the host context or by the editor's plug
// frame) and the timer registers itself with it. A host that offers no run
// loop can still drive the timer through poll() from its main-thread calls.
#include <chrono>
#include <memory>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

namespace Steinberg {

class Timer;

class ITimerCallback {
public:
    virtual void onTimer(Timer* timer) = 0;

protected:
    ~ITimerCallback() = default;
};

// The run loop `context` offers (queried as Linux::IRunLoop), or null.
IPtr<Linux::IRunLoop> query_run_loop(FUnknown* context);

class Timer {
public:
    using Clock = std::chrono::steady_clock;

    // A timer that calls `callback` every `milliseconds` (at least 1) once it
    // is attached to a run loop, or on poll(); null for a null callback.
    static std::unique_ptr<Timer> create(ITimerCallback* callback, uint32 milliseconds);

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Registers with `run_loop`, leaving any previous one; null only leaves.
    // False (and not attached) when the run loop refuses the timer.
    bool attach(Linux::IRunLoop* run_loop);
    bool attached() const { return run_loop_ != nullptr; }

    // For a host without a run loop: fires the callback when a full period
    // has passed since the last firing (or since the timer was made). Does
    // nothing while attached or stopped. True when it fired.
    bool poll(Clock::time_point now = Clock::now());

    // Leaves the run loop; the callback never runs again.
    void stop();
    bool stopped() const { return stopped_; }
    uint32 interval_ms() const { return interval_ms_; }

private:
    class Handler;

    Timer(ITimerCallback* callback, uint32 milliseconds);
    void fire(Clock::time_point now);

    ITimerCallback* callback_;
    uint32 interval_ms_;
    IPtr<Linux::IRunLoop> run_loop_;
    IPtr<Handler> handler_;
    Clock::time_point last_fire_;
    bool firing_ = false;
    bool stopped_ = false;
};

}  // namespace Steinberg
