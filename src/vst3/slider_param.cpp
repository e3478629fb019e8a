/*
 * Turns each slider descriptor row into a SliderParam and maps values between the program's plain
 * range and the host's 0..1 range, and between values and texts. make_slider_param works out the
 * log flag, the step count and the enum choices; build_slider_params makes one entry per row in
 * descriptor order, and find_slider_param searches that table linearly by slider number. normalize
 * and denormalize are the two directions of the mapping, and denormalize also snaps to the step
 * grid and clamps. format_value and parse_value are the text pair: they try choice names first,
 * then fall back to fixed-point decimals that do not depend on the locale.
 */
#include "vst3/slider_param.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "vst3/plugin_info.h"

namespace jsfx::vst3 {

namespace {

// NaN is mapped to the minimum explicitly, because std::max(v, min) returns v when v is NaN and
// the clamp would let it through.
double clamp_to_range(const SliderDescriptor& row, double v) {
    if (std::isnan(v)) return row.min_value;
    return std::min(std::max(v, row.min_value), row.max_value);
}

// Only A to Z are folded, so choice matching never depends on the locale; every other byte must
// match exactly.
bool equal_ignoring_ascii_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The C locale, so that texts never depend on the process's LC_NUMERIC.
locale_t c_locale() {
    // Made once on first use. newlocale gives null on failure, which parse_number checks before
    // falling back to plain strtod.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

int decimals_for_step(double step) {
    // The -1e-9 keeps an exact power of ten from rounding up: step 0.1 gives 1 decimal, 0.05 gives
    // ceil(1.301) = 2, 0.25 gives 1, and 0.00001 is capped at 4.
    if (step > 0 && step < 1) return static_cast<int>(std::min(4.0, std::ceil(-1e-9 - std::log10(step))));
    if (step <= 0) return 2;
    return 0;  // step >= 1 or NaN
}

}  // namespace

SliderParam make_slider_param(const SliderDescriptor& row) {
    SliderParam param;
    param.row = &row;
    const char* shape = row.shape ? row.shape : "";
    // Log mapping needs a positive, increasing range, because normalize divides by min_value and
    // takes log(max/min).
    param.log_scale = std::strncmp(shape, "log", 3) == 0 && row.min_value > 0 && row.min_value < row.max_value;
    // Only whole steps that divide the range almost exactly, with at most 100000 steps, make the
    // parameter stepped. For example, 0..10 with step 2 gives q = 5 and step_count 5, while step 3
    // gives 3.33 and stays continuous.
    if (row.step >= 1 && row.max_value - row.min_value > 0) {
        const double q = (row.max_value - row.min_value) / row.step;
        const double r = nearest(q);
        if (std::fabs(q - r) < 1e-6 && q <= 100000) param.step_count = static_cast<int32_t>(r);
    }
    // Each tab ends one choice and the text after the last tab is the final one, so a trailing tab
    // adds an empty last choice.
    if (row.enum_names) {
        const char* start = row.enum_names;
        for (;;) {
            const char* tab = std::strchr(start, '\t');
            if (!tab) {
                param.choices.emplace_back(start);
                break;
            }
            param.choices.emplace_back(start, tab);
            start = tab + 1;
        }
    }
    return param;
}

std::vector<SliderParam> build_slider_params(const ProgramDescriptor& descriptor) {
    std::vector<SliderParam> params;
    // A negative slider_count reserves nothing and the loop below does not run.
    params.reserve(static_cast<size_t>(std::max(descriptor.slider_count, 0)));
    for (int32_t i = 0; i < descriptor.slider_count; ++i) params.push_back(make_slider_param(descriptor.sliders[i]));
    return params;
}

std::vector<SliderParam> build_slider_params() { return build_slider_params(*plugin_info().program_descriptor()); }

// Returns the first match; the pointer points into `params` and stays valid only while that vector
// is unchanged.
const SliderParam* find_slider_param(const std::vector<SliderParam>& params, int32_t number) {
    for (const SliderParam& param : params)
        if (param.row->number == number) return &param;
    return nullptr;
}

ParamLabel split_label(const SliderDescriptor& row) {
    ParamLabel result;
    const std::string label = row.label ? row.label : "";
    // The last '(' is used. "Gain (dB)" gives units "dB" and title "Gain"; a label that is only
    // "(dB)" gets an empty title and so becomes "Slider N".
    const size_t open = label.rfind('(');
    if (open != std::string::npos && !label.empty() && label.back() == ')') {
        // The length size - open - 2 drops both parentheses.
        result.units = label.substr(open + 1, label.size() - open - 2);
        result.title = label.substr(0, open);
        while (!result.title.empty() && result.title.back() == ' ') result.title.pop_back();
    } else {
        result.title = label;
    }
    if (result.title.empty()) result.title = "Slider " + std::to_string(row.number);
    return result;
}

double normalize(const SliderParam& param, double plain) {
    const SliderDescriptor& row = *param.row;
    if (!(row.min_value < row.max_value)) return 0;
    // With a log range of 20..20000, plain 200 gives log(10) / log(1000) = 1/3. Plain values below
    // min are raised to min, so the logarithm never sees zero or a negative number.
    const double t = param.log_scale
                         ? std::log(std::max(row.min_value, plain) / row.min_value) / std::log(row.max_value / row.min_value)
                         : (plain - row.min_value) / (row.max_value - row.min_value);
    // A NaN input, or a NaN from an out-of-range plain value, maps to 0.
    if (std::isnan(t)) return 0;
    return std::min(std::max(t, 0.0), 1.0);
}

double denormalize(const SliderParam& param, double normalized) {
    const SliderDescriptor& row = *param.row;
    if (!(row.min_value < row.max_value)) return row.min_value;
    const double n = std::isnan(normalized) ? 0.0 : std::min(std::max(normalized, 0.0), 1.0);
    // Stepped values round to the nearest step. With range 0..10 and step_count 5, n = 0.55 gives
    // nearest(2.75) = 3, which is 6.
    if (param.step_count > 0)
        return row.min_value + (row.max_value - row.min_value) * nearest(n * param.step_count) / param.step_count;
    double v = param.log_scale ? row.min_value * std::pow(row.max_value / row.min_value, n)
                               : row.min_value + n * (row.max_value - row.min_value);
    if (row.step > 0) {
        // The decimal path applies only when the step is the exact reciprocal of a whole number.
        // Step 0.1 gives f = 10, so 1.23 becomes nearest(12.3) / 10 = 1.2. Step 0.3 gives f = 3
        // and fails the test, so 1.0 becomes nearest(3.33) * 0.3, about 0.9.
        const double f = nearest(1 / row.step);
        if (f >= 1 && std::fabs(row.step * f - 1) < 1e-9)
            v = nearest(v * f) / f;  // 0.1, 0.01, ...: round on the decimal grid without step's binary error
        else
            v = nearest(v / row.step) * row.step;
        v += 0.0;  // no negative zero
    }
    // Snapping can pass the ends. With range 0..1 and step 0.4, v = 1 gives nearest(2.5) * 0.4 =
    // 1.2, which is clamped back to 1.
    return clamp_to_range(row, v);
}

std::string format_value(const SliderParam& param, double plain) {
    const SliderDescriptor& row = *param.row;
    if (!param.choices.empty()) {
        // The choice index is the rounded offset from min_value. With min 0, plain 1.6 names
        // choice 2; an index outside the list falls through to the number text.
        const double offset = plain - row.min_value;
        // lround of values outside the long range is undefined; such values name no choice anyway.
        if (std::isfinite(offset) && std::fabs(offset) < 2147483647.0) {
            const long i = std::lround(offset);
            if (i >= 0 && static_cast<size_t>(i) < param.choices.size()) return param.choices[static_cast<size_t>(i)];
        }
    }
    char text[64];
    // One byte of the buffer is kept back, so a text that fits is at most 63 characters long.
    const auto result = std::to_chars(text, text + sizeof(text) - 1, plain, std::chars_format::fixed,
                                      decimals_for_step(row.step));
    // Fixed notation fails here for large magnitudes; 1e100, for example, needs 101 digits. 400
    // characters hold the largest double's 309 digits plus sign, point and 4 decimals.
    if (result.ec != std::errc()) {
        // Longer than 63 characters: print the full text and keep its first 63.
        std::string full(400, '\0');
        const auto wide = std::to_chars(full.data(), full.data() + full.size(), plain, std::chars_format::fixed,
                                        decimals_for_step(row.step));
        full.resize(static_cast<size_t>(wide.ptr - full.data()));
        return full.substr(0, 63);
    }
    return std::string(text, result.ptr);
}

bool parse_value(const SliderParam& param, const std::string& text, double& out) {
    const SliderDescriptor& row = *param.row;
    // Choices are matched in order, and choice i maps to min_value + i without clamping.
    for (size_t i = 0; i < param.choices.size(); ++i) {
        if (equal_ignoring_ascii_case(text, param.choices[i])) {
            out = row.min_value + static_cast<double>(i);
            return true;
        }
    }
    double value = 0;
    if (!parse_number(text, value)) return false;
    // strtod also accepts "inf" and "nan": infinity clamps to a range end, and NaN becomes
    // min_value.
    out = clamp_to_range(row, value);
    return true;
}

bool parse_number(const std::string& text, double& out) {
    const char* start = text.c_str();
    char* end = nullptr;
    const locale_t locale = c_locale();
    // Using the C locale means '.' is always the decimal point, whatever LC_NUMERIC the host has
    // set.
    const double value = locale ? strtod_l(start, &end, locale) : std::strtod(start, &end);
    if (end == start) return false;
    out = value;
    return true;
}

}  // namespace jsfx::vst3
