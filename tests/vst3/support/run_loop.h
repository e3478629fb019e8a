#pragma once
// A Linux host's run loop as a test drives it: timers register with it and
// fire only when the test pumps it, so timer work happens at known points.
// The host context offers it to the plug-in the way Linux hosts do.
#include <cstdint>
#include <vector>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "vst3/support/host_objects.h"

namespace jsfx::test {

class TestRunLoop : public HostObject<Steinberg::Linux::IRunLoop> {
public:
    struct Registration {
        Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
        Steinberg::Linux::TimerInterval interval_ms = 0;
    };

    tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor) override {
        return Steinberg::kNotImplemented;
    }
    tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler*) override {
        return Steinberg::kNotImplemented;
    }
    tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                     Steinberg::Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // One tick of every registered timer, as if its interval had passed.
    void fire_timers();

    std::vector<Registration> timers;
    bool refuse_timers = false;  // a host whose registerTimer fails
};

// The test host's application context; with `run_loop` set it also answers
// Linux::IRunLoop.
class RunLoopHostContext : public Steinberg::Vst::HostApplication {
public:
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

    TestRunLoop* run_loop = nullptr;
};

}  // namespace jsfx::test
