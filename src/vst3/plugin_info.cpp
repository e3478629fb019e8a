/*
 * Fixes the two class IDs and builds, once, the PluginInfo that names the Kaltrop program: its
 * descriptor, its create function, the version, no drag-out path, and its typed sample loop.
 */
#include "vst3/plugin_info.h"

#include "effect/kaltrop_program.h"

namespace jsfx::vst3 {

const Steinberg::FUID processor_uid(0x394978E3, 0x002E42A2, 0x9749B889, 0x5F5C8AA9);
const Steinberg::FUID controller_uid(0x9E52E7BD, 0x78694DFE, 0x9EB5CBDE, 0xDCF5E174);

void create_program(std::unique_ptr<Program>& out) { out = std::make_unique<Kaltrop_Program>(); }

const PluginInfo& plugin_info() {
    static const PluginInfo info{processor_uid,  controller_uid, &jsfx::program_descriptor,
                                 &create_program, plugin_version, nullptr,
                                 sample_loop_of<Kaltrop_Program>()};
    return info;
}

}  // namespace jsfx::vst3
