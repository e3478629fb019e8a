#pragma once
// Drives one compiled program's sections the way a JSFX host does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jsfx/midi_event.h"
#include "jsfx/program.h"
#include "jsfx/program_descriptor.h"

namespace jsfx {

class ProgramHost {
public:
    // The set-up until the first set_processing.
    static constexpr double default_sample_rate = 48000;
    static constexpr int32_t default_block_size = 512;

    // Takes the program (the pointer is left empty) and attaches it to the
    // descriptor's gmem block.
    ProgramHost(std::unique_ptr<Program>& program, const ProgramDescriptor* descriptor);

    void reset_sliders();
    void set_processing(int32_t block_size, double sample_rate);
    void run_init(bool force);
    void set_slider(int32_t number, bool mark, double value);
    void set_transport(bool playing, int32_t numerator, int32_t denominator, double tempo, double seconds,
                       double beats);
    std::string save_state();
    void load_state(const std::string& bytes);
    void run_block(const double* const* inputs, int32_t input_count, double* const* outputs, int32_t output_count,
                   int32_t length, const std::vector<MidiEvent>* midi_input, std::vector<MidiEvent>* midi_output);

    std::unique_ptr<Program> program;
    const ProgramDescriptor* descriptor;
    double sample_rate = default_sample_rate;
    int32_t block_size = default_block_size;
    bool first_run = true;
    bool need_init = true;
    bool sliders_changed = false;
};

}  // namespace jsfx
