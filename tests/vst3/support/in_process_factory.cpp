#include "vst3/support/in_process_factory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "sdk/plugin_factory.h"
#include "vst3/plugin_info.h"
#include "vst3/support/plugin_module.h"

namespace jsfx::test {

using namespace Steinberg;

namespace {

CPluginFactory* make_factory() {
    auto* factory = new CPluginFactory(PFactoryInfo("Orlund", "", "", PFactoryInfo::kUnicode));
    const char* version = vst3::plugin_info().version;
    factory->registerClass(PClassInfo2(vst3::processor_uid.toTUID(), PClassInfo::kManyInstances,
                                       kVstAudioEffectClass, "Kaltrop", Vst::kDistributable, "Fx|Dynamics", "",
                                       version, "VST 3.8.1"),
                           &vst3::create_processor);
    factory->registerClass(PClassInfo2(vst3::controller_uid.toTUID(), PClassInfo::kManyInstances,
                                       kVstComponentControllerClass, "KaltropController", 0, "", "", version,
                                       "VST 3.8.1"),
                           &vst3::create_controller);
    return factory;
}

}  // namespace

IPluginFactory* in_process_factory() {
    isolate_user_folders();
    // Holds its first reference for the whole process.
    static CPluginFactory* const factory = make_factory();
    return factory;
}

}  // namespace jsfx::test
