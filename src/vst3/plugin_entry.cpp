// The module's front door: the exported factory function. Only this file
// and the module entry points are exported.
#include "pluginterfaces/base/fplatform.h"
#include "sdk/plugin_factory.h"
#include "vst3/plugin_classes.h"

#ifndef KALTROP_VENDOR_EMAIL
#define KALTROP_VENDOR_EMAIL ""
#endif

namespace jsfx::vst3 {

namespace {

const Steinberg::PFactoryInfo& factory_info() {
    static const Steinberg::PFactoryInfo info("Orlund", "", KALTROP_VENDOR_EMAIL, Steinberg::PFactoryInfo::kUnicode);
    return info;
}

}  // namespace

}  // namespace jsfx::vst3

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    return Steinberg::acquire_module_factory(jsfx::vst3::factory_info(), &jsfx::vst3::register_classes);
}
