#include "sdk/timer.h"

#include <algorithm>
#include <new>

#include "sdk/run_loop_handler.h"

namespace Steinberg {

// What the run loop holds and calls. The host may keep its reference a while
// after the timer left (or died), so it reaches the timer through a pointer
// that the timer clears when it leaves.
class Timer::Handler : public RunLoopHandler<Linux::ITimerHandler> {
public:
    explicit Handler(Timer* timer) : timer_(timer) {}

    void detach() { timer_ = nullptr; }

    void PLUGIN_API onTimer() override {
        // Nothing may unwind into the host's run loop.
        try {
            if (timer_) timer_->fire(Clock::now());
        } catch (...) {
        }
    }

private:
    virtual ~Handler() = default;

    Timer* timer_;
};

IPtr<Linux::IRunLoop> query_run_loop(FUnknown* context) {
    if (!context) return nullptr;
    void* object = nullptr;
    if (context->queryInterface(Linux::IRunLoop::iid, &object) != kResultOk || !object) return nullptr;
    return owned(static_cast<Linux::IRunLoop*>(object));
}

std::unique_ptr<Timer> Timer::create(ITimerCallback* callback, uint32 milliseconds) {
    if (!callback) return nullptr;
    return std::unique_ptr<Timer>(new (std::nothrow) Timer(callback, milliseconds));
}

Timer::Timer(ITimerCallback* callback, uint32 milliseconds)
    : callback_(callback), interval_ms_(std::max<uint32>(milliseconds, 1)), last_fire_(Clock::now()) {}

Timer::~Timer() { stop(); }

bool Timer::attach(Linux::IRunLoop* run_loop) {
    if (run_loop_) {
        run_loop_->unregisterTimer(handler_);
        handler_->detach();
        handler_ = nullptr;
        run_loop_ = nullptr;
    }
    if (!run_loop || stopped_) return false;
    // A fresh handler per registration: a stale call through an old
    // registration finds its handler detached.
    IPtr<Handler> handler = owned(new (std::nothrow) Handler(this));
    if (!handler) return false;
    if (run_loop->registerTimer(handler, interval_ms_) != kResultOk) {
        handler->detach();
        return false;
    }
    handler_ = handler;
    run_loop_ = run_loop;
    return true;
}

bool Timer::poll(Clock::time_point now) {
    if (stopped_ || run_loop_ || firing_) return false;
    if (now - last_fire_ < std::chrono::milliseconds(interval_ms_)) return false;
    fire(now);
    return true;
}

void Timer::stop() {
    attach(nullptr);
    stopped_ = true;
}

void Timer::fire(Clock::time_point now) {
    // A callback that makes the host call back into the plug-in must not
    // fire the timer again from inside itself.
    if (stopped_ || firing_) return;
    firing_ = true;
    last_fire_ = now;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{firing_};
    callback_->onTimer(this);
}

}  // namespace Steinberg
