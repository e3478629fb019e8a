/*
 * Locates the bundle, sets up per-process temporary user folders, and wraps loading a VST 3
 * module: dlopen, ModuleEntry, then GetPluginFactory queried for IPluginFactory3. Every failure
 * while loading prints a message and aborts. The destructor releases the factory, then calls
 * ModuleExit, then unloads the library.
 */
#include "vst3/support/plugin_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "support/test_paths.h"

namespace jsfx::test {

std::string bundle_path() {
    // The environment variable overrides the path compiled in through test_paths.h.
    if (const char* path = std::getenv("KALTROP_VST3_BUNDLE")) return path;
    return KALTROP_VST3_BUNDLE;
}

std::string bundle_binary_path() { return bundle_path() + "/Contents/x86_64-linux/Kaltrop.so"; }

void isolate_user_folders() {
    // The static initializer runs once. The TempDir and its environment settings then last until
    // static destruction.
    static const std::unique_ptr<TempDir> folders = [] {
        auto dir = std::make_unique<TempDir>();
        setenv("JSFX_GMEM_DIR", (dir->path() / "gmem").c_str(), 1);
        setenv("ORLUND_PRESETS_DIR", (dir->path() / "presets").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir->path() / "data").c_str(), 1);
        return dir;
    }();
}

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "test host: %s\n", what.c_str());
    std::abort();
}

}  // namespace

PluginModule::PluginModule() : PluginModule(bundle_binary_path()) {}

PluginModule::PluginModule(const std::string& path) {
    isolate_user_folders();
    // RTLD_NOW resolves every symbol at load time, so a module with unresolved symbols fails here
    // rather than during a test.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) fail("cannot load " + path + ": " + dlerror());
    using Entry = bool (*)(void*);
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto entry = reinterpret_cast<Entry>(symbol("ModuleEntry"));
    auto get_factory = reinterpret_cast<GetFactory>(symbol("GetPluginFactory"));
    if (!entry || !get_factory) fail("missing ModuleEntry or GetPluginFactory in " + path);
    if (!entry(handle_)) fail("ModuleEntry failed");
    Steinberg::IPluginFactory* factory = get_factory();
    if (!factory) fail("GetPluginFactory returned null");
    void* factory3 = nullptr;
    if (factory->queryInterface(Steinberg::IPluginFactory3::iid, &factory3) != Steinberg::kResultOk)
        fail("the factory is not an IPluginFactory3");
    // queryInterface added a reference of its own, so the one from GetPluginFactory is released.
    // factory_ then holds exactly one reference.
    factory->release();
    factory_ = static_cast<Steinberg::IPluginFactory3*>(factory3);
}

PluginModule::~PluginModule() {
    if (factory_) factory_->release();
    // ModuleExit is called only when the module exports it, after the factory is released and
    // before dlclose.
    if (auto exit = reinterpret_cast<bool (*)()>(symbol("ModuleExit"))) exit();
    if (handle_) dlclose(handle_);
}

void PluginModule::release_factory() {
    if (factory_) factory_->release();
    factory_ = nullptr;
}

void* PluginModule::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace jsfx::test
