#pragma once
// The factory's two classes, the processor and the controller: their class
// information and the functions that create them.
#include "sdk/plugin_factory.h"

namespace jsfx::vst3 {

inline constexpr const char* sdk_version_text = "VST 3.8.1";

// Registers the processor class, then the controller class.
void register_classes(Steinberg::CPluginFactory& factory);

// Factory create functions: a new object holding one reference, as the
// given interface. The context is ignored.
Steinberg::FUnknown* create_processor(void* context);
Steinberg::FUnknown* create_controller(void* context);

}  // namespace jsfx::vst3
