/*
 * A run loop that only records timers and never measures time. Tests fire every timer by hand with
 * fire_timers, and refuse_timers makes registration fail. RunLoopHostContext exposes this loop as
 * Linux::IRunLoop only while its run_loop pointer is set, and otherwise answers as
 * HostApplication.
 */
#include "vst3/support/run_loop.h"

#include <algorithm>

namespace jsfx::test {

using namespace Steinberg;

tresult PLUGIN_API TestRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler) return kInvalidArgument;
    // The null check comes first, so a null handler gets kInvalidArgument even while timers are
    // refused.
    if (refuse_timers) return kResultFalse;
    timers.push_back({handler, milliseconds});
    return kResultOk;
}

tresult PLUGIN_API TestRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    const auto it = std::find_if(timers.begin(), timers.end(),
                                 [&](const Registration& r) { return r.handler.get() == handler; });
    if (it == timers.end()) return kInvalidArgument;
    timers.erase(it);
    return kResultOk;
}

void TestRunLoop::fire_timers() {
    // A timer may leave (or others join) while it runs.
    const std::vector<Registration> now = timers;
    for (const Registration& r : now) {
        const bool still_registered = std::any_of(timers.begin(), timers.end(),
                                                  [&](const Registration& t) { return t.handler.get() == r.handler.get(); });
        if (still_registered) r.handler->onTimer();
    }
}

tresult PLUGIN_API RunLoopHostContext::queryInterface(const TUID iid, void** obj) {
    // This holds only when HostedPlugin set run_loop (run_loop_in_context). Without it, the
    // IRunLoop query goes to HostApplication like any other.
    if (run_loop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) return run_loop->queryInterface(iid, obj);
    return HostApplication::queryInterface(iid, obj);
}

}  // namespace jsfx::test
