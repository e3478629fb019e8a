/*
 * Builds one factory for the whole process, over the classes that vst3::register_classes adds,
 * after moving the plug-in's user folders into a temporary folder.
 */
#include "vst3/support/in_process_factory.h"

#include "sdk/plugin_factory.h"
#include "vst3/plugin_classes.h"
#include "vst3/support/plugin_module.h"

namespace jsfx::test {

using namespace Steinberg;

namespace {

CPluginFactory* make_factory() {
    auto* factory = new CPluginFactory(PFactoryInfo("Orlund", "", "", PFactoryInfo::kUnicode));
    vst3::register_classes(*factory);
    return factory;
}

}  // namespace

IPluginFactory* in_process_factory() {
    // Runs on every call, but isolate_user_folders sets the folders up only once.
    isolate_user_folders();
    // Holds its first reference for the whole process.
    static CPluginFactory* const factory = make_factory();
    return factory;
}

}  // namespace jsfx::test
