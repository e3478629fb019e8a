#pragma once
// Reference counting and interface lookup for an object of ours that a
// host's run loop holds (an IEventHandler or ITimerHandler). The host may
// keep its reference after we let go, so the object lives until the last
// release; it starts with the one reference its creator holds.
#include <atomic>

#include "pluginterfaces/base/funknown.h"

namespace Steinberg {

template <typename Interface>
class RunLoopHandler : public Interface {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Interface::iid)) {
            addRef();
            *obj = static_cast<Interface*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs_; }
    uint32 PLUGIN_API release() override {
        const uint32 count = --refs_;
        if (count == 0) delete this;
        return count;
    }

protected:
    virtual ~RunLoopHandler() = default;

private:
    std::atomic<uint32> refs_{1};
};

}  // namespace Steinberg
