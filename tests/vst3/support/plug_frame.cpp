/*
 * Implements a Linux plug frame that is also the run loop. Registrations go into public vectors.
 * pump_events polls the registered descriptors and calls the handlers of those that are ready.
 * run_once waits for descriptors until the earliest timer or the deadline, then fires the timers
 * that are due and reschedules them from the current time. CpuMeter adds each handler call's
 * thread CPU time to a total.
 */
#include "vst3/support/plug_frame.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <thread>

namespace jsfx::test {

using namespace Steinberg;

namespace {

// Counts only the calling thread's CPU time, so time spent blocked in poll and work on other
// threads are excluded.
double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Adds the CPU time of its scope to a total.
struct CpuMeter {
    // The destructor adds the elapsed time when the meter leaves scope, that is, after the handler
    // call it wraps.
    double& total;
    double start = thread_cpu_seconds();
    ~CpuMeter() { total += thread_cpu_seconds() - start; }
};

}  // namespace

tresult PLUGIN_API TestPlugFrame::resizeView(IPlugView* view, ViewRect* size) {
    if (!view || !size) return kInvalidArgument;
    // The request is recorded before any refusal, so tests also see requests that were turned
    // down.
    resize_requests.push_back({size->getWidth(), size->getHeight()});
    if (refuse_resize) return kResultFalse;
    // Whether the resize is accepted follows the view's own onSize answer.
    return view->onSize(size) == kResultOk ? kResultOk : kResultFalse;
}

tresult PLUGIN_API TestPlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (!handler || fd < 0) return kInvalidArgument;
    handlers.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API TestPlugFrame::unregisterEventHandler(Linux::IEventHandler* handler) {
    const auto it = std::find_if(handlers.begin(), handlers.end(),
                                 [&](const EventRegistration& r) { return r.handler.get() == handler; });
    // Only the first matching registration is removed. An unknown handler gives kInvalidArgument.
    if (it == handlers.end()) return kInvalidArgument;
    handlers.erase(it);
    return kResultOk;
}

tresult PLUGIN_API TestPlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler) return kInvalidArgument;
    // A new timer is first due one interval after it registers.
    timers.push_back({handler, milliseconds, Clock::now() + std::chrono::milliseconds(milliseconds)});
    return kResultOk;
}

tresult PLUGIN_API TestPlugFrame::unregisterTimer(Linux::ITimerHandler* handler) {
    const auto it = std::find_if(timers.begin(), timers.end(),
                                 [&](const TimerRegistration& r) { return r.handler.get() == handler; });
    if (it == timers.end()) return kInvalidArgument;
    timers.erase(it);
    return kResultOk;
}

int TestPlugFrame::pump_events(int timeout_ms) { return pump_events(timeout_ms, nullptr); }

int TestPlugFrame::pump_events(int timeout_ms, double* cpu_seconds) {
    std::vector<pollfd> fds;
    for (const EventRegistration& r : handlers) fds.push_back({r.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeout_ms) <= 0) return 0;  // without descriptors: a sleep
    // A handler may unregister itself (or others) while it runs.
    const std::vector<EventRegistration> now = handlers;
    int called = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // A handler that an earlier handler in this round unregistered is skipped.
        const bool registered = std::any_of(handlers.begin(), handlers.end(),
                                            [&](const EventRegistration& r) { return r.handler == now[i].handler; });
        if (!registered) continue;
        double ignored = 0;
        // With a null cpu_seconds, the time goes into a local and is discarded.
        const CpuMeter meter{cpu_seconds ? *cpu_seconds : ignored};
        now[i].handler->onFDIsSet(now[i].fd);
        ++called;
    }
    return called;
}

void TestPlugFrame::fire_timers() {
    // Works on a copy so a timer can unregister itself or others. Timers registered during the
    // round wait for the next call.
    const std::vector<TimerRegistration> now = timers;
    for (const TimerRegistration& r : now) {
        const bool registered =
            std::any_of(timers.begin(), timers.end(), [&](const TimerRegistration& t) { return t.handler == r.handler; });
        if (registered) r.handler->onTimer();
    }
}

void TestPlugFrame::run_for(std::chrono::milliseconds duration) {
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end) run_once(end);
}

bool TestPlugFrame::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    // done is checked before every round, so it can succeed without running anything. The limit is
    // checked only between rounds.
    while (!done()) {
        if (Clock::now() >= end) return false;
        run_once(end);
    }
    return true;
}

void TestPlugFrame::run_once(Clock::time_point end) {
    Clock::time_point next = end;
    for (const TimerRegistration& t : timers) next = std::min(next, t.next);
    // Rounds up, so poll wakes after the timer is due rather than just before. For example, 2.3 ms
    // left becomes 3 ms. A timer already overdue gives a negative wait, which is clamped to 0 so
    // poll does not block.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    pump_events(static_cast<int>(std::max<int64_t>(wait, 0)), &handler_cpu_seconds);
    const Clock::time_point now = Clock::now();
    const std::vector<TimerRegistration> due = timers;
    for (const TimerRegistration& t : due) {
        if (t.next > now) continue;
        // The live registration is rescheduled from now, not from its old due time, so a late
        // timer fires once instead of catching up. This happens before onTimer, so a handler that
        // re-registers keeps its own new time.
        for (TimerRegistration& r : timers)
            if (r.handler == t.handler) r.next = now + std::chrono::milliseconds(r.interval_ms);
        const CpuMeter meter{handler_cpu_seconds};
        t.handler->onTimer();
    }
}

}  // namespace jsfx::test
