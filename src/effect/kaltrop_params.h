#pragma once
// The effect's parameters: their numbers (the slider each one feeds) and the
// one table of their ranges, which the descriptor's slider rows and @init's
// parameter table are both made from.
namespace jsfx::kaltrop {

enum Param : int {
    release_mode_param = 1,
    attack_param,
    decay_param,
    sustain_param,
    release_sustain_param,
    release_scale_param,
    release_time_param,
    output_gain_param,
    theme_param,
    input_gain_param,
};

inline constexpr int parameter_count = 10;

// The editor's knob slots 0..3 (widgets 1..4) show the parameters from
// attack_param on; the last slot shows the release mode's own parameter.
inline constexpr int knob_slots = 4;

// The release modes release_mode_param chooses between.
enum ReleaseMode : int { sustain_release = 0, scale_release, time_release };

struct ParamRow {
    Param number;
    double default_value, min_value, max_value, step;
    bool log_scale;          // the editor's knob maps it logarithmically
    const char* enum_names;  // tab-separated, or null
    const char* label;       // a trailing "(unit)" is the host parameter's unit
};

inline constexpr ParamRow param_rows[parameter_count] = {
    {release_mode_param, 1, 0, 2, 1, false, "Sustain\tScale\tTime", "Release Mode"},
    {attack_param, 0, -100, 100, 0.1, false, nullptr, "Attack (%)"},
    {decay_param, 1, 0.25, 4, 0.001, true, nullptr, "Decay (x)"},
    {sustain_param, 0, -12, 12, 0.01, false, nullptr, "Sustain (dB)"},
    {release_sustain_param, 0, -100, 100, 0.1, false, nullptr, "Release Sustain (%)"},
    {release_scale_param, 1, 0.25, 4, 0.001, true, nullptr, "Release Scale (x)"},
    {release_time_param, 300, 15, 3000, 0.1, true, nullptr, "Release Time (ms)"},
    {output_gain_param, 0, -24, 24, 0.1, false, nullptr, "Output Gain (dB)"},
    {theme_param, 0, 0, 2, 1, false, "Graphite\tConsole\tInstrument", "Theme"},
    {input_gain_param, 0, -24, 24, 0.1, false, nullptr, "Input Gain (dB)"},
};

// Row n - 1 describes parameter n.
constexpr const ParamRow& param_row(Param n) { return param_rows[n - 1]; }

// The index of parameter n's slider in Program::slider.
constexpr int slider_index(Param n) { return n - 1; }

}  // namespace jsfx::kaltrop
