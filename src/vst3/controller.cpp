#include "vst3/controller.h"

#include <cstring>

#include "pluginterfaces/base/ustring.h"
#include "sdk/string_convert.h"
#include "vst3/host_result.h"
#include "vst3/param_events.h"
#include "vst3/state_codec.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API Controller::initialize(FUnknown* context) {
    const tresult result = EditControllerEx1::initialize(context);
    if (result != kResultOk) return result;
    try {
        publish_parameters();
        return kResultOk;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

void Controller::publish_parameters() {
    slider_params = build_slider_params();
    for (const SliderParam& param : slider_params) {
        ParameterInfo info{};
        const ParamLabel label = split_label(*param.row);
        info.id = static_cast<ParamID>(param.row->number);
        VST3::StringConvert::convert(label.title, info.title);
        VST3::StringConvert::convert(label.title, info.shortTitle);
        VST3::StringConvert::convert(label.units, info.units);
        info.stepCount = param.step_count;
        info.defaultNormalizedValue = normalize(param, param.row->default_value);
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kCanAutomate | (param.row->enum_names ? ParameterInfo::kIsList : 0);
        parameters.addParameter(info);
    }
    parameters.addParameter(u"Bypass", nullptr, 1, 0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass,
                            bypass_param_id);
    parameters.addParameter(u"Edit state", nullptr, 65535, 0, 0, edit_state_param_id);
}

tresult PLUGIN_API Controller::terminate() {
    try {
        shared.reset();
        return EditControllerEx1::terminate();
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Controller::notify(IMessage* message) {
    try {
        if (!message || !message->getMessageID() || std::strcmp(message->getMessageID(), "jsfx.shared") != 0)
            return EditControllerEx1::notify(message);
        IAttributeList* attributes = message->getAttributes();
        int64 id = 0;
        if (!attributes || attributes->getInt("id", id) != kResultOk) return kResultOk;
        shared = find_shared(id);
        return kResultOk;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Controller::setComponentState(IBStream* state) {
    try {
        std::vector<SliderValue> values;
        std::string blob;
        bool bypass_on = false;
        if (!state || !parse_state(state, values, blob, &bypass_on)) return kResultFalse;
        EditControllerEx1::setParamNormalized(edit_state_param_id, shared ? shared->current_edit / 65535.0 : 0.0);
        setParamNormalized(bypass_param_id, bypass_on ? 1.0 : 0.0);
        for (const SliderValue& value : values)
            if (const SliderParam* param = find_slider_param(slider_params, value.number))
                EditControllerEx1::setParamNormalized(static_cast<ParamID>(value.number), normalize(*param, value.value));
        return kResultOk;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

const SliderParam* Controller::find_slider(ParamID id) const {
    if (id < 1 || id > 256) return nullptr;
    return find_slider_param(slider_params, static_cast<int32_t>(id));
}

tresult PLUGIN_API Controller::getParamStringByValue(ParamID id, ParamValue normalized, String128 string) {
    try {
        if (!string) return kInvalidArgument;
        if (id == bypass_param_id) {
            UString(string, 128).fromAscii(normalized >= 0.5 ? "On" : "Off");
            return kResultOk;
        }
        if (const SliderParam* param = find_slider(id)) {
            UString(string, 128).fromAscii(format_value(*param, denormalize(*param, normalized)).c_str());
            return kResultOk;
        }
        return EditControllerEx1::getParamStringByValue(id, normalized, string);
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Controller::getParamValueByString(ParamID id, TChar* string, ParamValue& normalized) {
    try {
        if (!string) return kInvalidArgument;
        if (const SliderParam* param = find_slider(id)) {
            double plain = 0;
            if (!parse_value(*param, VST3::StringConvert::convert(string), plain)) return kResultFalse;
            normalized = normalize(*param, plain);
            return kResultOk;
        }
        return EditControllerEx1::getParamValueByString(id, string, normalized);
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

ParamValue PLUGIN_API Controller::normalizedParamToPlain(ParamID id, ParamValue normalized) {
    if (const SliderParam* param = find_slider(id)) return denormalize(*param, normalized);
    return EditControllerEx1::normalizedParamToPlain(id, normalized);
}

ParamValue PLUGIN_API Controller::plainParamToNormalized(ParamID id, ParamValue plain) {
    if (const SliderParam* param = find_slider(id)) return normalize(*param, plain);
    return EditControllerEx1::plainParamToNormalized(id, plain);
}

}  // namespace jsfx::vst3
