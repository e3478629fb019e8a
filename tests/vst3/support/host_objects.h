#pragma once
// Host-side VST 3 objects a test host hands to the plug-in: parameter-change
// queues, event lists, a recording component handler and streams. They live
// in the test (on the stack or in fixtures), so reference counting never
// deletes them; queues reserve their room so the audio path sees no
// allocation from the host side either.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace jsfx::test {

using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;

// queryInterface over the listed interfaces and a count that never deletes.
template <typename First, typename... Rest>
class HostObject : public First, public Rest... {
public:
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (!obj) return Steinberg::kInvalidArgument;
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
            *obj = static_cast<First*>(this);
        } else if (!find<First, Rest...>(iid, obj)) {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }
        addRef();
        return Steinberg::kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++refs_; }
    uint32 PLUGIN_API release() override { return --refs_; }

private:
    template <typename I, typename... More>
    bool find(const Steinberg::TUID iid, void** obj) {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, I::iid)) {
            *obj = static_cast<I*>(this);
            return true;
        }
        if constexpr (sizeof...(More) > 0) return find<More...>(iid, obj);
        return false;
    }
    std::atomic<uint32> refs_{1};
};

class ParamValueQueue : public HostObject<Steinberg::Vst::IParamValueQueue> {
public:
    explicit ParamValueQueue(Steinberg::Vst::ParamID id) : id_(id) { points.reserve(64); }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Steinberg::Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint(int32 offset, Steinberg::Vst::ParamValue value, int32& index) override;

    std::vector<std::pair<int32, double>> points;

private:
    Steinberg::Vst::ParamID id_;
};

class ParameterChanges : public HostObject<Steinberg::Vst::IParameterChanges> {
public:
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues_.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  int32& index) override;
    // Adds a point to the queue of `id`, making the queue on first use.
    void add(Steinberg::Vst::ParamID id, int32 offset, double value);
    void clear() { queues_.clear(); }

private:
    std::deque<ParamValueQueue> queues_;
};

class EventList : public HostObject<Steinberg::Vst::IEventList> {
public:
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Steinberg::Vst::Event& e) override;
    tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    std::vector<Steinberg::Vst::Event> events;
};

// Records every call the controller makes to its host, in order.
class RecordingComponentHandler
    : public HostObject<Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2> {
public:
    struct Call {
        std::string name;  // beginEdit, performEdit, endEdit, restartComponent, setDirty, startGroupEdit, ...
        Steinberg::Vst::ParamID id = 0;
        double value = 0;  // performEdit's value, restartComponent's flags, setDirty's state
    };

    tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override { return record("beginEdit", id); }
    tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) override {
        return record("performEdit", id, v);
    }
    tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override { return record("endEdit", id); }
    tresult PLUGIN_API restartComponent(int32 flags) override { return record("restartComponent", 0, flags); }
    tresult PLUGIN_API setDirty(Steinberg::TBool state) override { return record("setDirty", 0, state); }
    tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString) override { return record("requestOpenEditor"); }
    tresult PLUGIN_API startGroupEdit() override { return record("startGroupEdit"); }
    tresult PLUGIN_API finishGroupEdit() override { return record("finishGroupEdit"); }

    // The calls as short texts: "beginEdit 2", "performEdit 2", "restartComponent 4", "setDirty 1", "startGroupEdit".
    std::vector<std::string> summary() const;
    // The value of the last performEdit of `id`, or NaN when there was none.
    double last_performed(Steinberg::Vst::ParamID id) const;

    std::vector<Call> calls;
    std::string throw_on;  // a call of this name throws std::bad_alloc (after being recorded)

private:
    tresult record(const char* name, Steinberg::Vst::ParamID id = 0, double value = 0);
};

// A byte stream over a std::string. With a write limit, writes past it fail
// (a full disk); reads come from `bytes` from the start.
class ByteStream : public HostObject<Steinberg::IBStream> {
public:
    ByteStream() = default;
    explicit ByteStream(std::string content) : bytes(std::move(content)) {}

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek(Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override;
    tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    std::string bytes;
    size_t write_limit = SIZE_MAX;

private:
    size_t cursor_ = 0;
};

}  // namespace jsfx::test
