#pragma once
// The plug-in's edit controller: one host parameter per slider of the
// program plus "Bypass" and "Edit state", value and text conversions through
// the shared slider mapping, the processor's state mirrored into the
// parameters, and pairing with the processor's shared state.
#include <memory>
#include <vector>

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vst3/shared.h"
#include "vst3/slider_param.h"

namespace jsfx::vst3 {

class Controller : public Steinberg::Vst::EditControllerEx1 {
public:
    using tresult = Steinberg::tresult;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    Controller() = default;

    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API terminate() override;
    tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue normalized,
                                             Steinberg::Vst::String128 string) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                             ParamValue& normalized) override;
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue normalized) override;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plain) override;

    // The slider entry for a parameter id, or null for other ids.
    const SliderParam* find_slider(ParamID id) const;

    std::shared_ptr<Shared> shared;
    std::vector<SliderParam> slider_params;

private:
    void publish_parameters();
};

}  // namespace jsfx::vst3
