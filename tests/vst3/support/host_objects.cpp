#include "vst3/support/host_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace jsfx::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& offset, ParamValue& value) {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    offset = points[static_cast<size_t>(index)].first;
    value = points[static_cast<size_t>(index)].second;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 offset, ParamValue value, int32& index) {
    index = getPointCount();
    points.emplace_back(offset, value);
    return kResultOk;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return &queues_[static_cast<size_t>(index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    for (size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i].getParameterId() == id) {
            index = static_cast<int32>(i);
            return &queues_[i];
        }
    }
    index = getParameterCount();
    return &queues_.emplace_back(id);
}

void ParameterChanges::add(ParamID id, int32 offset, double value) {
    int32 index = 0;
    addParameterData(id, index)->addPoint(offset, value, index);
}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e) {
    if (index < 0 || index >= getEventCount()) return kInvalidArgument;
    e = events[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Event& e) {
    events.push_back(e);
    return kResultOk;
}

tresult RecordingComponentHandler::record(const char* name, ParamID id, double value) {
    calls.push_back({name, id, value});
    if (throw_on == name) throw std::bad_alloc();
    return kResultOk;
}

std::vector<std::string> RecordingComponentHandler::summary() const {
    std::vector<std::string> lines;
    for (const Call& call : calls) {
        std::string line = call.name;
        if (call.name == "beginEdit" || call.name == "performEdit" || call.name == "endEdit")
            line.append(" ").append(std::to_string(call.id));
        else if (call.name == "restartComponent" || call.name == "setDirty")
            line.append(" ").append(std::to_string(static_cast<long>(call.value)));
        lines.push_back(line);
    }
    return lines;
}

double RecordingComponentHandler::last_performed(ParamID id) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == "performEdit" && it->id == id) return it->value;
    return std::numeric_limits<double>::quiet_NaN();
}

tresult PLUGIN_API ByteStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytes < 0) return kInvalidArgument;
    const size_t n = std::min(static_cast<size_t>(numBytes), bytes.size() - std::min(cursor_, bytes.size()));
    if (n > 0) std::memcpy(buffer, bytes.data() + cursor_, n);
    cursor_ += n;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult PLUGIN_API ByteStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytes < 0) return kInvalidArgument;
    const size_t room = write_limit > cursor_ ? write_limit - cursor_ : 0;
    const size_t n = std::min(static_cast<size_t>(numBytes), room);
    // Growing to cursor plus n zero-fills any gap left by an earlier seek past the end before the
    // new bytes are copied.
    if (bytes.size() < cursor_ + n) bytes.resize(cursor_ + n);
    if (n > 0) std::memcpy(bytes.data() + cursor_, buffer, n);
    cursor_ += n;
    if (numBytesWritten) *numBytesWritten = static_cast<int32>(n);
    return n == static_cast<size_t>(numBytes) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API ByteStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    if (mode == kIBSeekCur) base = static_cast<int64>(cursor_);
    if (mode == kIBSeekEnd) base = static_cast<int64>(bytes.size());
    // Only a negative target is refused; seeking past the end is allowed and leaves later reads
    // empty.
    if (base + pos < 0) return kInvalidArgument;
    cursor_ = static_cast<size_t>(base + pos);
    if (result) *result = static_cast<int64>(cursor_);
    return kResultOk;
}

tresult PLUGIN_API ByteStream::tell(int64* pos) {
    if (pos) *pos = static_cast<int64>(cursor_);
    return kResultOk;
}

}  // namespace jsfx::test
