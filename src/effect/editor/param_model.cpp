// The editor's parameter model: each parameter's range, default, curve and
// step from the table @init fills, conversions to and from a knob's 0..1
// position, the one way the editor writes a slider (quantised and marked for
// the host), resets, the widget-to-parameter map, the start of a drag and
// the knob value texts.
//
// A slider can hold anything the host or a restored state put there; the
// editor reads it through param_value, so a NaN or out-of-range value never
// reaches a mapping or a drawing.
#include <cmath>

#include "effect/editor/editor_ids.h"
#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_slider.h"
#include "jsfx/builtins_string.h"
#include "jsfx/shared_cell.h"

namespace jsfx {

using namespace editor;

using script::cell;
using script::equal;
using script::flush;
using script::truth;

namespace {

constexpr double release_knob_slot = 3;
constexpr double first_release_param = double{release_sustain_param};  // Scale and Time follow, by release mode

// Literal ids of the value formats.

// The parameter number n names when it equals a parameter's number, else 0.
int param_number(double n) {
    for (int k = release_mode_param; k <= parameter_count; ++k)
        if (equal(n, k)) return k;
    return 0;
}

double format_into(Program& p, double dest, double format, double value) {
    double* args[] = {&dest, &format, &value};
    return jsfx::sprintf(p, 3, args);
}

}  // namespace

double Kaltrop_Program::param_value(double n) {
    const double s = load_shared(*jsfx::slider(*this, &n));
    const double low = cell(*this, pmin + n);
    const double high = cell(*this, pmax + n);
    if (std::isnan(s)) return cell(*this, pdef + n);
    return flush(s < low ? low : s > high ? high : s);
}

double Kaltrop_Program::param_from_norm(double n, double t) {
    t = script::min(script::max(t, 0), 1);
    const double low = cell(*this, pmin + n);
    const double high = cell(*this, pmax + n);
    if (truth(cell(*this, plog + n))) return flush(low * std::pow(high / low, t));
    return flush(low + t * (high - low));
}

double Kaltrop_Program::param_to_norm(double n, double value) {
    const double low = cell(*this, pmin + n);
    const double high = cell(*this, pmax + n);
    if (truth(cell(*this, plog + n))) return flush(std::log(value / low) / std::log(high / low));
    return flush((value - low) / (high - low));
}

// The grid is the multiples of the step counted from 0, not from the minimum.
double Kaltrop_Program::param_quantize(double n, double value) {
    const double high = cell(*this, pmax + n);
    double c = value <= high ? value : high;  // NaN gives the maximum
    c = script::max(cell(*this, pmin + n), c);
    const double step = cell(*this, pq + n);
    return flush(std::floor(c / step + 0.5) * step);
}

double Kaltrop_Program::knob_param(double k) {
    if (k >= release_knob_slot) return first_release_param + std::floor(param_value(release_mode_param) + 0.5);
    return flush(k + double{attack_param});  // knob slot 0 shows the first parameter after the release mode
}

double Kaltrop_Program::widget_param(double id) {
    if (id >= 1 && id <= knob_slots) return knob_param(id - 1);
    if (equal(id, input_fader)) return input_gain_param;
    if (equal(id, output_fader)) return output_gain_param;
    return 0;
}

double Kaltrop_Program::param_set(double n, double value) {
    value = param_quantize(n, value);
    double& s = *jsfx::slider(*this, &n);  // the audio thread reads it without a lock
    if (equal(load_shared(s), value)) return 0;
    store_shared(s, value);
    param_automate(n, 0);
    cell(*this, touched + n) = 1;
    return 1;
}

double Kaltrop_Program::param_reset(double id) {
    const double n = widget_param(id);
    if (!truth(n)) return 0;
    param_set(n, cell(*this, pdef + n));
    param_automate(n, 1);
    cell(*this, touched + n) = 0;
    return 0;
}

// The run time ignores the end flag: the shell ends a host edit when no
// mouse button is held any more.
double Kaltrop_Program::param_automate(double n, double end) {
    const int k = param_number(n);
    if (k == 0) return 0;
    double* args[] = {&slider_var(k), &end};
    jsfx::slider_automate(*this, 2, args);
    return 0;
}

double Kaltrop_Program::drag_begin(double id) {
    drag_id = id;
    last_my = my;
    drag_n = widget_param(id);
    if (truth(drag_n)) {
        drag_v = param_value(drag_n);
        drag_t = param_to_norm(drag_n, drag_v);
    } else {
        drag_t = drag_v = 0;
    }
    return drag_v;
}

double Kaltrop_Program::knob_value_text(double n, double value) {
    const double kv = string_ids::named_base + kv_string;
    const int k = param_number(n);
    if (k == attack_param || k == release_sustain_param) {
        const double whole = std::round(value);  // halves away from zero
        return format_into(*this, kv, whole > 0 ? percent_plus_format : percent_format, whole);
    }
    if (k == decay_param || k == release_scale_param) return format_into(*this, kv, value >= 2 ? factor_format : factor_fine_format, value);
    if (k == sustain_param) {
        if (value > 0.04) return format_into(*this, kv, db_plus_format, value);
        if (value < -0.04) return format_into(*this, kv, db_format, value);
        double dest = kv, text = db_zero_text;
        return jsfx::strcpy(*this, &dest, &text);
    }
    if (value >= 1000) return format_into(*this, kv, seconds_format, value / 1000);
    if (value >= 100) return format_into(*this, kv, ms_format, std::floor(value / 5 + 0.5) * 5);
    return format_into(*this, kv, ms_format, std::floor(value + 0.5));
}

}  // namespace jsfx
