// libFuzzer target for the effect's state reader: any byte string loads
// through the program host without a crash, leaves the state within its
// valid values, and saves to a stream that loads and saves unchanged.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "effect/kaltrop_program.h"
#include "effect/kaltrop_state.h"
#include "jsfx/gmem.h"
#include "jsfx/program_host.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void check_state(jsfx::Kaltrop_Program& p) {
    check(p.ab_active == 0 || p.ab_active == 1);
    check(p.help_lang == 0 || p.help_lang == 1);
    check(jsfx::kaltrop::valid_preset_code(p, p.preset_current) == p.preset_current);

    const jsfx::ProgramDescriptor& d = *jsfx::program_descriptor();
    for (int r = 0; r < 100; ++r) {
        const double* row = p.memory + static_cast<size_t>(p.snaps + 16 * r);
        if (!(row[0] > 0)) continue;
        for (int i = 0; i < d.slider_count; ++i) {
            const jsfx::SliderDescriptor& s = d.sliders[i];
            const double v = row[s.number];
            check(v >= s.min_value && v <= s.max_value);
        }
    }
    for (int s = 0; s < 98; ++s) {
        const double* name = p.memory + static_cast<size_t>(p.user_names + 64 * s);
        bool ended = false;
        for (int i = 0; i < 64; ++i) {
            ended = ended || name[i] == 0;
            check(ended ? name[i] == 0 : (name[i] >= 1 && name[i] <= 255));
        }
        check(ended);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One program for the whole run; every input starts it afresh: variables
    // cleared, @init as on a first run, and an empty shared bank.
    static jsfx::ProgramHost host = [] {
        std::unique_ptr<jsfx::Program> program = std::make_unique<jsfx::Kaltrop_Program>();
        return jsfx::ProgramHost(program, jsfx::program_descriptor());
    }();
    auto& p = static_cast<jsfx::Kaltrop_Program&>(*host.program);
    p.clear_variables();
    host.run_init(true);
    std::fill(p.gmem_block->data, p.gmem_block->data + 10000, 0.0);

    host.load_state(std::string(reinterpret_cast<const char*>(data), size));
    check_state(p);

    const std::string saved = host.save_state();
    host.load_state(saved);
    check_state(p);
    check(host.save_state() == saved);
    return 0;
}
