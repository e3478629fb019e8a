#pragma once
// Host-parameter view of a program's slider rows: normalized 0..1 values,
// step counts, enum names and texts. Pure functions shared by the processor,
// the controller and the tests, so both sides always agree on the mapping.
// Texts are formatted and parsed the same way whatever the process locale.
#include <cstdint>
#include <string>
#include <vector>

#include "jsfx/program_descriptor.h"
#include "vst3/rounding.h"

namespace jsfx::vst3 {

struct SliderParam {
    const SliderDescriptor* row = nullptr;
    bool log_scale = false;
    int32_t step_count = 0;  // 0: continuous
    std::vector<std::string> choices;
};

SliderParam make_slider_param(const SliderDescriptor& row);
std::vector<SliderParam> build_slider_params(const ProgramDescriptor& descriptor);
// The table of the plug-in's own program.
std::vector<SliderParam> build_slider_params();

// The entry of slider `number`, or null.
const SliderParam* find_slider_param(const std::vector<SliderParam>& params, int32_t number);

// Host title and units from a row's label: a trailing "(units)" becomes the
// units and the rest (trailing blanks removed) the title; an empty title
// becomes "Slider <number>".
struct ParamLabel {
    std::string title;
    std::string units;
};
ParamLabel split_label(const SliderDescriptor& row);

double normalize(const SliderParam& param, double plain);
double denormalize(const SliderParam& param, double normalized);
std::string format_value(const SliderParam& param, double plain);
// True when `out` was written.
bool parse_value(const SliderParam& param, const std::string& text, double& out);
// The C library's decimal conversion in the C locale: leading white space
// allowed, trailing characters ignored. False, with `out` unchanged, when no
// character converts.
bool parse_number(const std::string& text, double& out);

}  // namespace jsfx::vst3
