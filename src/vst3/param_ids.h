#pragma once
// The host parameter ids of the plug-in: slider n is id n, then the shell's
// own two parameters.
#include <cstdint>

#include "jsfx/program.h"

namespace jsfx::vst3 {

inline constexpr uint32_t first_slider_param_id = 1;
inline constexpr uint32_t last_slider_param_id = slider_count;
inline constexpr uint32_t bypass_param_id = 1000;
// "Edit state": the normalized value i / max_edit_index names undo point i.
inline constexpr uint32_t edit_state_param_id = 1001;
inline constexpr int32_t max_edit_index = 65535;

inline constexpr bool is_slider_param_id(uint32_t id) {
    return id >= first_slider_param_id && id <= last_slider_param_id;
}

}  // namespace jsfx::vst3
