#pragma once
// The one place that says which compiled program the shell wraps, and the
// plug-in's class IDs: static data, read by every other part of the shell.
#include <memory>
#include <string>

#include "jsfx/program.h"
#include "jsfx/program_descriptor.h"
#include "jsfx/program_host.h"
#include "pluginterfaces/base/funknown.h"

namespace jsfx::vst3 {

// The project version, which the build passes in.
inline constexpr const char* plugin_version = KALTROP_VERSION;

struct PluginInfo {
    Steinberg::FUID processor_cid;
    Steinberg::FUID controller_cid;
    const ProgramDescriptor* (*program_descriptor)();
    void (*create_program)(std::unique_ptr<Program>& out);
    const char* version;
    std::string (*drag_out_path)();  // null: no drag-out
    // @sample over stereo blocks bound to the program's own type (saves the
    // virtual call per frame).
    SampleLoop sample_loop;
};

extern const Steinberg::FUID processor_uid;
extern const Steinberg::FUID controller_uid;

const PluginInfo& plugin_info();

// A new instance of the effect program; throws std::bad_alloc when its memory cannot be mapped.
void create_program(std::unique_ptr<Program>& out);

}  // namespace jsfx::vst3
