#pragma once
// Loads the built Kaltrop.vst3 the way a Linux VST 3 host does: dlopen the
// bundle's shared object, call ModuleEntry, take the factory from
// GetPluginFactory; the destructor releases the factory, calls ModuleExit
// and unloads.
#include <string>

#include "pluginterfaces/base/ipluginbase.h"

namespace jsfx::test {

// The bundle under test: $KALTROP_VST3_BUNDLE, else the one the build made.
std::string bundle_path();
// Its shared object for this platform.
std::string bundle_binary_path();

// Points the plug-in's gmem and preset folders into a temporary folder of
// this test process, so tests never touch the user's files. Idempotent.
void isolate_user_folders();

class PluginModule {
public:
    PluginModule();  // aborts the test binary with a message when the bundle does not load
    // Another VST 3 module, by the path of its shared object; aborts the same way.
    explicit PluginModule(const std::string& binary_path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    Steinberg::IPluginFactory3* factory() const { return factory_; }
    // Gives up the module's reference to the factory (factory() is null afterwards).
    void release_factory();
    void* symbol(const char* name) const;
    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
    Steinberg::IPluginFactory3* factory_ = nullptr;
};

}  // namespace jsfx::test
