// Processor state: the "JSFXVST3" stream of slider values, the program's
// serialized state and the bypass switch.
#include <algorithm>
#include <cmath>

#include "vst3/edit_snapshots.h"
#include "vst3/host_result.h"
#include "vst3/processor.h"
#include "vst3/state_codec.h"

namespace jsfx::vst3 {

using namespace Steinberg;

namespace {

// A program that keeps its variables may save a long state; beyond this many
// bytes its saves let the audio go silent rather than wait for them.
constexpr uint64_t long_state_bytes = 65535;

}  // namespace

tresult PLUGIN_API Processor::getState(IBStream* state) {
    if (!state || !shared) return kResultFalse;
    try {
        Shared& s = *shared;
        // A long save of a program that keeps its variables lets the audio go
        // silent rather than stall the audio thread.
        const bool long_save = s.program_host.descriptor->keep_variables && s.last_state_size > long_state_bytes;
        std::string blob;
        std::vector<SliderValue> values;
        values.reserve(slider_params.size());
        {
            SharedLock lock(s, long_save ? AudioWhileLocked::silent : AudioWhileLocked::wait);
            blob = s.program_host.save_state();
            for (const SliderParam& param : slider_params) {
                const double value = read_slider(s.program(), param.row->number);
                // A non-finite value would make the stream unloadable: store the default instead.
                values.push_back({param.row->number, std::isfinite(value) ? value : param.row->default_value});
            }
        }
        s.last_state_size = blob.size();
        return write_state(state, values, blob, bypass.target) ? kResultOk : kResultFalse;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Processor::setState(IBStream* state) {
    if (!state || !shared) return kResultFalse;
    try {
        std::vector<SliderValue> values;
        std::string blob;
        bool bypass_on = false;
        if (!parse_state(state, values, blob, &bypass_on)) return kResultFalse;
        bypass.target = bypass_on;

        Shared& s = *shared;
        SharedLock lock(s, AudioWhileLocked::silent);
        start_fresh_edit_history(s);
        ProgramHost& host = s.program_host;
        Program& program = s.program();
        if (host.need_init) host.run_init(false);
        host.reset_sliders();
        for (const SliderValue& value : values) {
            if (!is_slider_param_id(static_cast<uint32_t>(value.number))) continue;
            // A damaged or foreign state may hold a value outside its slider's
            // range, which the signal path could turn into infinite output.
            const SliderParam* param = find_slider_param(slider_params, value.number);
            write_slider(program, value.number,
                         param ? std::clamp(value.value, param->row->min_value, param->row->max_value) : value.value);
        }
        host.load_state(blob);
        settle_restored_program(s);
        return kResultOk;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

}  // namespace jsfx::vst3
