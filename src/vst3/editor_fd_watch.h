#pragma once
// A file descriptor watched by the host's Linux run loop: the callback runs
// on the main thread whenever the descriptor is readable, until the watch
// is destroyed. The host may keep its reference to the handler a while
// longer; a late call then finds it detached and does nothing.
#include <functional>
#include <memory>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

namespace jsfx::vst3 {

class FdWatch {
public:
    // Null when the run loop refuses the descriptor.
    static std::unique_ptr<FdWatch> create(Steinberg::Linux::IRunLoop* run_loop, int fd, std::function<void()> on_ready);
    ~FdWatch();
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;

private:
    class Handler;
    FdWatch(Steinberg::Linux::IRunLoop* run_loop, Steinberg::IPtr<Handler> handler);

    Steinberg::IPtr<Steinberg::Linux::IRunLoop> run_loop_;
    Steinberg::IPtr<Handler> handler_;
};

}  // namespace jsfx::vst3
