// The module's front door: the exported factory function and the plug-in's
// two classes. Only this file and the module entry points are exported.
#include "pluginterfaces/base/fplatform.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "sdk/plugin_factory.h"
#include "vst3/plugin_info.h"

#ifndef KALTROP_VENDOR_EMAIL
#define KALTROP_VENDOR_EMAIL ""
#endif

namespace jsfx::vst3 {

namespace {

using namespace Steinberg;

const PFactoryInfo& factory_info() {
    static const PFactoryInfo info("Orlund", "", KALTROP_VENDOR_EMAIL, PFactoryInfo::kUnicode);
    return info;
}

const PClassInfo2& processor_class() {
    static const PClassInfo2 info(processor_uid.toTUID(), PClassInfo::kManyInstances, kVstAudioEffectClass, "Kaltrop",
                                  Vst::kDistributable, "Fx|Dynamics", "", plugin_info().version, "VST 3.8.1");
    return info;
}

const PClassInfo2& controller_class() {
    static const PClassInfo2 info(controller_uid.toTUID(), PClassInfo::kManyInstances, kVstComponentControllerClass,
                                  "KaltropController", 0, "", "", plugin_info().version, "VST 3.8.1");
    return info;
}

void register_classes(CPluginFactory& factory) {
    factory.registerClass(processor_class(), &create_processor);
    factory.registerClass(controller_class(), &create_controller);
}

}  // namespace

}  // namespace jsfx::vst3

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    return Steinberg::acquire_module_factory(jsfx::vst3::factory_info(), &jsfx::vst3::register_classes);
}
