#include "vst3/param_texts.h"

#include <algorithm>
#include <charconv>

#include "vst3/slider_param.h"

namespace jsfx::vst3 {

namespace {
constexpr int edit_state_decimals = 4;
// One below a host's String128, which also holds the terminating zero.
constexpr size_t max_text_length = 127;
}  // namespace

std::string bypass_text(double normalized) { return normalized >= 0.5 ? "On" : "Off"; }

std::string edit_state_text(double normalized) {
    // Room for the longest double in fixed notation (309 digits, sign, point, decimals).
    char text[330];
    const auto result =
        std::to_chars(text, text + sizeof(text), normalized, std::chars_format::fixed, edit_state_decimals);
    const size_t length = result.ec == std::errc() ? static_cast<size_t>(result.ptr - text) : 0;
    return std::string(text, std::min(length, max_text_length));
}

bool parse_normalized(const std::string& text, double& out) {
    double value = 0;
    if (!parse_number(text, value) || !(value >= 0.0 && value <= 1.0)) return false;
    out = value;
    return true;
}

}  // namespace jsfx::vst3
