#pragma once
// The host's side of an open editor on Linux: a plug frame that also is the
// run loop (as Linux hosts offer it), recording resize requests and the
// handlers and timers the editor registers. Tests pump it by hand
// (pump_events, fire_timers) or run it in real time (run_for).
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "vst3/support/host_objects.h"

namespace jsfx::test {

class TestPlugFrame : public HostObject<Steinberg::IPlugFrame, Steinberg::Linux::IRunLoop> {
public:
    using Clock = std::chrono::steady_clock;

    struct EventRegistration {
        Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
        int fd = -1;
    };
    struct TimerRegistration {
        Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
        Steinberg::Linux::TimerInterval interval_ms = 0;
        Clock::time_point next;
    };
    struct Resize {
        int32 width, height;
    };

    //--- IPlugFrame: like a host, the accepted size reaches the view through onSize.
    tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;

    //--- Linux::IRunLoop
    tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                            Steinberg::Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                     Steinberg::Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Calls the handler of every readable descriptor, waiting up to
    // `timeout_ms` for one; the number of handlers called.
    int pump_events(int timeout_ms = 0);
    // The same, adding the handlers' CPU time to `cpu_seconds` (when not null).
    int pump_events(int timeout_ms, double* cpu_seconds);
    // One tick of every registered timer.
    void fire_timers();
    // Runs as a host's loop does for `duration`: timers at their intervals,
    // descriptors as they become readable.
    void run_for(std::chrono::milliseconds duration);
    // Runs the same way until `done` answers true or `limit` has passed;
    // whether `done` was reached.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // CPU time this thread spent inside the plug-in's handlers during run_for.
    double handler_cpu_seconds = 0;

    std::vector<EventRegistration> handlers;
    std::vector<TimerRegistration> timers;
    std::vector<Resize> resize_requests;
    bool refuse_resize = false;  // resizeView answers kResultFalse without resizing

private:
    // One round of the host's loop: the descriptors that become readable
    // before the next timer is due (or `end`), then the due timers.
    void run_once(Clock::time_point end);
};

// A plug frame without a run loop, as an old host would give.
class BarePlugFrame : public HostObject<Steinberg::IPlugFrame> {
public:
    tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect*) override { return Steinberg::kResultFalse; }
};

}  // namespace jsfx::test
