#pragma once
// A factory over the shell's classes linked into the test itself (not the
// loaded bundle), so a test can reach the objects it hosts: the processor
// and controller it creates are jsfx::vst3::Processor and
// jsfx::vst3::Controller of this executable, paired through this
// executable's registry.
#include "pluginterfaces/base/ipluginbase.h"
#include "vst3/controller.h"
#include "vst3/processor.h"
#include "vst3/support/hosted_plugin.h"

namespace jsfx::test {

// Lists the processor first and the controller second, like the bundle's.
// Points the user folders into a temporary folder first.
Steinberg::IPluginFactory* in_process_factory();

// The shell objects behind a plug-in made by in_process_factory().
inline vst3::Processor& processor_of(HostedPlugin& plugin) {
    return *static_cast<vst3::Processor*>(plugin.component());
}
inline vst3::Controller& controller_of(HostedPlugin& plugin) {
    return *static_cast<vst3::Controller*>(plugin.controller());
}

}  // namespace jsfx::test
