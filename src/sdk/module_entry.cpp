// Linux module entry points. A host calls ModuleEntry once after loading the
// shared object and ModuleExit once before unloading it; calls may nest when
// several parts of a host load the same module. Nothing needs starting here
// (no GUI toolkit), so the entry only keeps the count and the module handle.
#include <mutex>

#include "pluginterfaces/base/fplatform.h"

namespace {

std::mutex module_mutex;
int module_entries = 0;
void* module_handle = nullptr;

}  // namespace

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry(void* shared_library_handle) {
    std::lock_guard<std::mutex> lock(module_mutex);
    if (module_entries++ == 0) module_handle = shared_library_handle;
    return true;
}

SMTG_EXPORT_SYMBOL bool ModuleExit() {
    std::lock_guard<std::mutex> lock(module_mutex);
    if (module_entries == 0) return false;  // exit without entry
    if (--module_entries == 0) module_handle = nullptr;
    return true;
}

}  // extern "C"
