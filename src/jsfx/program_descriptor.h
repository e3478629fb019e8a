#pragma once
// Static description of a compiled program, read by the program host and the shell.
#include <cstdint>

namespace jsfx {

struct SliderDescriptor {
    int32_t number;           // 1..256: the slider variable it feeds
    const char* var_name;     // unused
    double default_value;
    double min_value;
    double max_value;
    double step;
    const char* shape;        // "log..." makes the host mapping logarithmic
    const char* enum_names;   // tab-separated value names, or null
    const char* label;        // a trailing "(unit)" becomes the host parameter's unit
    int32_t row_flag;
};

struct ProgramDescriptor {
    const char* desc;
    int32_t num_inputs;
    int32_t num_outputs;
    int32_t gfx_width;   // 0 or less: 640
    int32_t gfx_height;  // 0 or less: 480
    int32_t gfx_rate;    // frames per second
    const SliderDescriptor* sliders;
    int32_t slider_count;
    uint8_t keep_variables;
    const char* gmem_name;
    uint32_t memory_size;
    uint8_t wants_midi_in;
    uint8_t wants_midi_out;
};

}  // namespace jsfx
