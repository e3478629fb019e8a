// The controller's entries that the SDK's base classes implement, behind the
// same boundary as the rest: no exception reaches the host, and indices are
// checked before the base looks anything up (its tables throw on a bad index).
#include "vst3/controller.h"
#include "vst3/host_result.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Each entry here forwards to the EditControllerEx1 method of the same name inside guarded, so a
// call that returns normally gives the host the base's own result unchanged.
tresult PLUGIN_API Controller::connect(IConnectionPoint* other) {
    return guarded([&]() -> tresult { return EditControllerEx1::connect(other); });
}

tresult PLUGIN_API Controller::disconnect(IConnectionPoint* other) {
    return guarded([&]() -> tresult { return EditControllerEx1::disconnect(other); });
}

tresult PLUGIN_API Controller::setState(IBStream* state) {
    return guarded([&]() -> tresult { return EditControllerEx1::setState(state); });
}

tresult PLUGIN_API Controller::getState(IBStream* state) {
    return guarded([&]() -> tresult { return EditControllerEx1::getState(state); });
}

// guarded_value is given 0 as the count for the host when the base call does not return normally,
// so the host then sees no parameters rather than an exception.
int32 PLUGIN_API Controller::getParameterCount() {
    return guarded_value<int32>(0, [&] { return EditControllerEx1::getParameterCount(); });
}

// Unlike the plain forwards, this entry checks the index before the base uses it.
tresult PLUGIN_API Controller::getParameterInfo(int32 index, ParameterInfo& info) {
    return guarded([&]() -> tresult {
        // The bound comes from the base's own count, read inside the same guard. With three
        // parameters, for example, -1 and 3 both get kInvalidArgument and never reach the base's
        // table lookup, while 0 to 2 pass through.
        if (index < 0 || index >= EditControllerEx1::getParameterCount()) return kInvalidArgument;
        return EditControllerEx1::getParameterInfo(index, info);
    });
}

tresult PLUGIN_API Controller::setComponentHandler(IComponentHandler* handler) {
    return guarded([&]() -> tresult { return EditControllerEx1::setComponentHandler(handler); });
}

tresult PLUGIN_API Controller::setKnobMode(KnobMode mode) {
    return guarded([&]() -> tresult { return EditControllerEx1::setKnobMode(mode); });
}

tresult PLUGIN_API Controller::openHelp(TBool only_check) {
    return guarded([&]() -> tresult { return EditControllerEx1::openHelp(only_check); });
}

tresult PLUGIN_API Controller::openAboutBox(TBool only_check) {
    return guarded([&]() -> tresult { return EditControllerEx1::openAboutBox(only_check); });
}

// A count of 0 is given as the fallback here, so a failing call reports no units.
int32 PLUGIN_API Controller::getUnitCount() {
    return guarded_value<int32>(0, [&] { return EditControllerEx1::getUnitCount(); });
}

tresult PLUGIN_API Controller::getUnitInfo(int32 index, UnitInfo& info) {
    return guarded([&]() -> tresult {
        // Units are checked the same way as parameters: an index below zero or at or past
        // getUnitCount() returns kInvalidArgument before the base looks it up.
        if (index < 0 || index >= EditControllerEx1::getUnitCount()) return kInvalidArgument;
        return EditControllerEx1::getUnitInfo(index, info);
    });
}

// As with the other counts, 0 is the value given to guarded_value for a call that does not return
// normally.
int32 PLUGIN_API Controller::getProgramListCount() {
    return guarded_value<int32>(0, [&] { return EditControllerEx1::getProgramListCount(); });
}

tresult PLUGIN_API Controller::getProgramListInfo(int32 index, ProgramListInfo& info) {
    return guarded([&]() -> tresult { return EditControllerEx1::getProgramListInfo(index, info); });
}

tresult PLUGIN_API Controller::getProgramName(ProgramListID list, int32 index, String128 name) {
    return guarded([&]() -> tresult { return EditControllerEx1::getProgramName(list, index, name); });
}

tresult PLUGIN_API Controller::getProgramInfo(ProgramListID list, int32 index, Vst::CString attribute,
                                              String128 value) {
    return guarded([&]() -> tresult { return EditControllerEx1::getProgramInfo(list, index, attribute, value); });
}

tresult PLUGIN_API Controller::hasProgramPitchNames(ProgramListID list, int32 index) {
    return guarded([&]() -> tresult { return EditControllerEx1::hasProgramPitchNames(list, index); });
}

tresult PLUGIN_API Controller::getProgramPitchName(ProgramListID list, int32 index, int16 pitch, String128 name) {
    return guarded([&]() -> tresult { return EditControllerEx1::getProgramPitchName(list, index, pitch, name); });
}

// The fallback passed here is kRootUnitId, so the host is still told of a unit when the base call
// fails.
UnitID PLUGIN_API Controller::getSelectedUnit() {
    return guarded_value<UnitID>(kRootUnitId, [&] { return EditControllerEx1::getSelectedUnit(); });
}

tresult PLUGIN_API Controller::selectUnit(UnitID unit) {
    return guarded([&]() -> tresult { return EditControllerEx1::selectUnit(unit); });
}

tresult PLUGIN_API Controller::getUnitByBus(MediaType type, BusDirection direction, int32 bus, int32 channel,
                                            UnitID& unit) {
    return guarded([&]() -> tresult { return EditControllerEx1::getUnitByBus(type, direction, bus, channel, unit); });
}

// list_or_unit and index reach the base unchanged; only the exception boundary is added around the
// call.
tresult PLUGIN_API Controller::setUnitProgramData(int32 list_or_unit, int32 index, IBStream* data) {
    return guarded([&]() -> tresult { return EditControllerEx1::setUnitProgramData(list_or_unit, index, data); });
}

}  // namespace jsfx::vst3
