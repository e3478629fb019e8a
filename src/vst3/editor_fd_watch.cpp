/*
 * Wraps one run-loop registration of a descriptor: create registers a reference-counted Handler
 * whose onFDIsSet runs the callback, and the FdWatch destructor unregisters it and then clears the
 * callback, so any later call the host makes has nothing to run.
 */
#include "vst3/editor_fd_watch.h"

#include <new>

#include "sdk/run_loop_handler.h"

namespace jsfx::vst3 {

using namespace Steinberg;

class FdWatch::Handler : public RunLoopHandler<Linux::IEventHandler> {
public:
    explicit Handler(std::function<void()> on_ready) : on_ready_(std::move(on_ready)) {}

    void detach() { on_ready_ = nullptr; }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override {
        // Nothing may unwind into the host's run loop.
        try {
            // A copy: the callback may end the watch (and this handler's) from inside.
            const std::function<void()> callback = on_ready_;
            if (callback) callback();
        } catch (...) {
        }
    }

private:
    // Private, so the handler ends only when its last reference is released.
    virtual ~Handler() = default;

    std::function<void()> on_ready_;
};

std::unique_ptr<FdWatch> FdWatch::create(Linux::IRunLoop* run_loop, int fd, std::function<void()> on_ready) {
    if (!run_loop || fd < 0) return nullptr;
    // owned takes the one reference that new gave; with nothrow, a failed allocation gives null
    // instead of throwing.
    IPtr<Handler> handler = owned(new (std::nothrow) Handler(std::move(on_ready)));
    if (!handler) return nullptr;
    if (run_loop->registerEventHandler(handler, fd) != kResultOk) {
        // Detached before the last local reference goes, so nothing runs even if the host kept
        // one.
        handler->detach();
        return nullptr;
    }
    return std::unique_ptr<FdWatch>(new FdWatch(run_loop, handler));
}

FdWatch::FdWatch(Linux::IRunLoop* run_loop, IPtr<Handler> handler) : run_loop_(run_loop), handler_(std::move(handler)) {}

FdWatch::~FdWatch() {
    // Unregistered first, so the run loop stops calling before the callback is cleared.
    run_loop_->unregisterEventHandler(handler_);
    handler_->detach();
}

}  // namespace jsfx::vst3
