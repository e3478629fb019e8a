// Controller set-up and host calls: parameter publication, pairing, the
// processor's state, conversions, host sets of "Edit state" and the sliders,
// and the 30 ms timer. The editor's side is in controller_editor.cpp.
#include "vst3/controller.h"

#include <chrono>
#include <cstring>

#include "sdk/plugin_factory.h"
#include "sdk/string_convert.h"
#include "vst3/edit_snapshots.h"
#include "vst3/host_result.h"
#include "vst3/param_ids.h"
#include "vst3/param_texts.h"
#include "vst3/state_codec.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

Controller::~Controller() = default;

double Controller::steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

tresult PLUGIN_API Controller::initialize(FUnknown* context) {
    try {
        const tresult result = EditControllerEx1::initialize(context);
        if (result != kResultOk) return result;
        publish_parameters();
        start_timer(context);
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
    constexpr int32 bypass_steps = 1;  // off and on
    parameters.addParameter(u"Bypass", nullptr, bypass_steps, 0,
                            ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, bypass_param_id);
    parameters.addParameter(u"Edit state", nullptr, max_edit_index, 0, 0, edit_state_param_id);
}

// Linux has no timer of its own for plug-ins: the timer runs on the run loop
// that the host offers with the context given to initialize, or else with
// the one given to the factory. Without either it is polled from host calls
// until an editor lends its plug frame's run loop.
void Controller::start_timer(FUnknown* context) {
    timer = Timer::create(this, controller_timer_ms);
    host_run_loop_ = query_run_loop(context);
    if (!host_run_loop_) host_run_loop_ = query_run_loop(module_host_context());
    if (timer && host_run_loop_) timer->attach(host_run_loop_);
}

void Controller::use_editor_run_loop(Linux::IRunLoop* run_loop) {
    if (!timer) return;
    if (run_loop && timer->attach(run_loop)) return;
    timer->attach(host_run_loop_);  // back to the host's run loop, or to polling
}

void Controller::run_timer_without_run_loop() {
    if (timer && !timer->attached()) timer->poll();
}

void Controller::onTimer(Timer*) {
    try {
        apply_requested_snapshot();
        if (!shared) return;
        if (shared->restart_pending.exchange(false) && componentHandler)
            componentHandler->restartComponent(kLatencyChanged);
        // With an editor open, the view's frames push the program's changes.
        if (!open_editor) sync_to_host(false);
    } catch (...) {
        // Nothing unwinds into the host's run loop; the next tick tries again.
    }
}

tresult PLUGIN_API Controller::terminate() {
    try {
        timer.reset();  // leaves the run loop
        host_run_loop_ = nullptr;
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
        if (shared) sync_to_host(false);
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
        EditControllerEx1::setParamNormalized(edit_state_param_id, shared ? edit_state_value(shared->current_edit) : 0.0);
        EditControllerEx1::setParamNormalized(bypass_param_id, bypass_on ? 1.0 : 0.0);
        for (const SliderValue& value : values) {
            const auto id = static_cast<ParamID>(value.number);
            if (const SliderParam* param = find_slider(id)) {
                host_sets[id].pending = false;
                EditControllerEx1::setParamNormalized(id, normalize(*param, value.value));
            }
        }
        if (shared) sync_to_host(false);
        return kResultOk;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

const SliderParam* Controller::find_slider(ParamID id) const {
    if (id < 1 || id >= param_rows) return nullptr;
    return find_slider_param(slider_params, static_cast<int32_t>(id));
}

double Controller::program_normalized(const SliderParam& param) const {
    return normalize(param, read_slider(shared->program(), param.row->number));
}

// Every text is formatted here, bounded to the host's string: no host value
// reaches the SDK's number printing.
tresult PLUGIN_API Controller::getParamStringByValue(ParamID id, ParamValue normalized, String128 string) {
    try {
        run_timer_without_run_loop();
        if (!string) return kInvalidArgument;
        std::string text;
        if (id == bypass_param_id)
            text = bypass_text(normalized);
        else if (id == edit_state_param_id)
            text = edit_state_text(normalized);
        else if (const SliderParam* param = find_slider(id))
            text = format_value(*param, denormalize(*param, normalized));
        else
            return kResultFalse;
        VST3::StringConvert::convert(text, string);
        return kResultOk;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

// A normalized value leaves here within 0..1, or the call fails.
tresult PLUGIN_API Controller::getParamValueByString(ParamID id, TChar* string, ParamValue& normalized) {
    try {
        if (!string) return kInvalidArgument;
        const std::string text = VST3::StringConvert::convert(string);
        if (id == bypass_param_id || id == edit_state_param_id)
            return parse_normalized(text, normalized) ? kResultOk : kResultFalse;
        const SliderParam* param = find_slider(id);
        if (!param) return kResultFalse;
        double plain = 0;
        if (!parse_value(*param, text, plain)) return kResultFalse;
        normalized = normalize(*param, plain);
        return kResultOk;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

ParamValue PLUGIN_API Controller::normalizedParamToPlain(ParamID id, ParamValue normalized) {
    return guarded_value(0.0, [&] {
        if (const SliderParam* param = find_slider(id)) return denormalize(*param, normalized);
        return EditControllerEx1::normalizedParamToPlain(id, normalized);
    });
}

ParamValue PLUGIN_API Controller::plainParamToNormalized(ParamID id, ParamValue plain) {
    return guarded_value(0.0, [&] {
        if (const SliderParam* param = find_slider(id)) return normalize(*param, plain);
        return EditControllerEx1::plainParamToNormalized(id, plain);
    });
}

ParamValue PLUGIN_API Controller::getParamNormalized(ParamID id) {
    // A failing timer step does not keep the value from the host.
    guarded([&]() -> tresult {
        run_timer_without_run_loop();
        return kResultOk;
    });
    return guarded_value(0.0, [&] { return EditControllerEx1::getParamNormalized(id); });
}

tresult PLUGIN_API Controller::setParamNormalized(ParamID id, ParamValue normalized) {
    try {
        run_timer_without_run_loop();
        if (shared && id == edit_state_param_id) {
            // The host's undo or redo: only a stored undo point, or the current one, can be set.
            const int32_t index = edit_index_of(normalized);
            if (!names_known_edit(*shared, index)) return kInvalidArgument;
            shared->requested_edit = index;
            apply_requested_snapshot();
        } else if (shared) {
            if (const SliderParam* param = find_slider(id)) {
                HostSet& row = host_sets[id];
                row.pending = true;
                row.program_value = program_normalized(*param);
                row.host_value = normalized;
            }
        }
        return EditControllerEx1::setParamNormalized(id, normalized);
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

}  // namespace jsfx::vst3
