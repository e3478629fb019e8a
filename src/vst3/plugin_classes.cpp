/*
 * Describes the factory's two classes and gives the factory a create function for each.
 * register_classes adds the processor's class information first and the controller's second, each
 * paired with a function that allocates a new Processor or Controller. The class information is
 * built once, on first use, and kept for the module's lifetime.
 */
#include "vst3/plugin_classes.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3/controller.h"
#include "vst3/plugin_info.h"
#include "vst3/processor.h"

namespace jsfx::vst3 {

using namespace Steinberg;

namespace {

const PClassInfo2& processor_class() {
    // kManyInstances lets the host create any number of processors, and "Fx|Dynamics" is the
    // sub-category the host lists it under.
    static const PClassInfo2 info(processor_uid.toTUID(), PClassInfo::kManyInstances, kVstAudioEffectClass, "Kaltrop",
                                  Vst::kDistributable, "Fx|Dynamics", "", plugin_version, sdk_version_text);
    return info;
}

const PClassInfo2& controller_class() {
    static const PClassInfo2 info(controller_uid.toTUID(), PClassInfo::kManyInstances, kVstComponentControllerClass,
                                  "KaltropController", 0, "", "", plugin_version, sdk_version_text);
    return info;
}

}  // namespace

void register_classes(CPluginFactory& factory) {
    factory.registerClass(processor_class(), &create_processor);
    factory.registerClass(controller_class(), &create_controller);
}

FUnknown* create_processor(void*) { return static_cast<Vst::IAudioProcessor*>(new Processor()); }

FUnknown* create_controller(void*) { return static_cast<Vst::IEditController*>(new Controller()); }

}  // namespace jsfx::vst3
