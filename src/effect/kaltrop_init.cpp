// @init: memory layout, sample-rate constants, detector reset and the tables
// the editor and the preset logic read.
#include <cmath>

#include "effect/kaltrop_memory.h"
#include "effect/kaltrop_params.h"
#include "effect/kaltrop_preset_row.h"
#include "effect/kaltrop_program.h"
#include "effect/kaltrop_string_ids.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_memory.h"
#include "jsfx/builtins_string.h"

namespace jsfx {

using namespace kaltrop;
using script::cell;
using script::flush;

namespace {

// memset through the built-in, which takes its arguments by reference.
void clear_cells(Program& p, double start, double count) {
    double value = 0;
    jsfx::memset(p, &start, &value, &count);
}

// strcpy of a literal into a named string.
void copy_literal(Program& p, double named_id, double literal_id) { jsfx::strcpy(p, &named_id, &literal_id); }

constexpr int factory_preset_count = 7;  // "Default" first

// What each factory preset changes from the defaults, in the order set.
struct FactoryChange {
    int preset;
    Param param;
    double value;
};

constexpr FactoryChange factory_changes[] = {
    {1, attack_param, 30},        {1, release_scale_param, 0.5}, {2, decay_param, 0.7},
    {2, release_scale_param, 0.6}, {3, sustain_param, 3},         {3, release_scale_param, 2},
    {4, attack_param, 50},        {5, attack_param, -40},        {6, release_mode_param, time_release},
    {6, release_time_param, 120},
};

}  // namespace

double Kaltrop_Program::param_define(double n, double minimum, double maximum, double def, double log_flag,
                                     double step) {
    cell(*this, pmin + n) = minimum;
    cell(*this, pmax + n) = maximum;
    cell(*this, pdef + n) = def;
    cell(*this, plog + n) = log_flag;
    cell(*this, pq + n) = step;
    return step;
}

void Kaltrop_Program::fact_begin(double n) {
    fact_p = flush(fact + n * snap_size);
    cell(*this, fact_p) = 1;
    double k = 1;
    for (int64_t left = script::loop_count(nparams); left > 0; --left) {
        cell(*this, fact_p + k) = cell(*this, pdef + k);
        k = k + 1;
    }
}

double Kaltrop_Program::fact_set(double i, double value) { return cell(*this, fact_p + i) = value; }

// The host asks for the latency right after initialisation as well as after
// slider changes, so both sections report it.
void Kaltrop_Program::report_latency() {
    pdc_delay = la;
    pdc_bot_ch = 0;
    pdc_top_ch = 2;
}

void Kaltrop_Program::on_init() {
    init_memory_map();
    init_constants();
    init_rate_values();
    reset_detector();
    init_tables();
    init_editor_state();
    init_user_bank();
    report_latency();
    prepare_sample_path();
}

void Kaltrop_Program::init_memory_map() {
    dly_l = memory::left_delay;
    dly_r = memory::right_delay;
    dly_n = memory::delay_line_length;
    wi_mx = memory::input_wave_max;
    wi_mn = memory::input_wave_min;
    wo_mx = memory::output_wave_max;
    wo_mn = memory::output_wave_min;
    ring_n = memory::wave_ring_length;
    hit_b = memory::hit_starts;
    hit_n = memory::hit_count;
    hpk = memory::hit_peaks;
    gaps = memory::hit_gaps;
    lst = memory::chosen_hit_starts;
    lsp = memory::chosen_hit_peaks;
    pmin = memory::param_minimum;
    pmax = memory::param_maximum;
    pdef = memory::param_default;
    plog = memory::param_log;
    pq = memory::param_step;
    touched = memory::param_touched;
    kn_lb = memory::knob_labels;
    fact = memory::factory_rows;
    fact_nm = memory::factory_names;
    tip_e = memory::english_tips;
    tip_r = memory::russian_tips;
    snaps = memory::snapshots;
    pm_ulist = memory::menu_user_slots;
}

void Kaltrop_Program::init_constants() {
    ln10_20 = flush(std::log(10.0) / 20);
    db_ln = flush(20 / std::log(10.0));
    zone_db = 12;
    floor_db = 48;
    boost_db = 24;
    cut_db = 90;
    nparams = kaltrop::parameter_count;
    num_fact = factory_preset_count;
    preset_default = 100;
    num_snap = 100;
    snap_size = kaltrop::row_cells;
    snap_a = 0;
    snap_b = 1;
    snap_user = 2;
    num_user = 98;
    old_num_user = 8;
    ser_tag = 7102;
}

// Each delay line holds dly_n samples, so above about 512 kHz the look-ahead
// (and the latency reported for it) stops at what the lines hold instead of
// running into the neighbouring line.
void Kaltrop_Program::init_rate_values() {
    la = flush(script::min(dly_n, std::floor(0.002 * srate + 0.5)));
    hold = flush(std::floor(0.012 * srate + 0.5));
    blk = flush(script::max(1, std::floor(srate / 1000 + 0.5)));
    rel_f = flush(std::exp(-1 / (0.02 * srate)));
    rel_s = flush(std::exp(-1 / (0.3 * srate)));
    c_slow = flush(1 - std::exp(-1 / (0.03 * srate)));
    c_max = flush(std::exp(-1 / (1.5 * srate)));
    c_att = flush(1 - std::exp(-1 / (0.008 * srate)));
    g_slow = flush(1 - std::exp(-1 / (0.004 * srate)));
    g_fast = flush(1 - std::exp(-1 / (0.0003 * srate)));
    g_att = flush(1 - std::exp(-1 / (0.0005 * srate)));
}

// Silent delay lines and a detector that has seen no hit.
void Kaltrop_Program::reset_detector() {
    clear_cells(*this, memory::left_delay, memory::delay_cells);
    exact_ahead_ = 0;
    dpos = e = es2 = sl = hc = hc2 = 0;
    pk = mxl = 1e-9;
    armed = 1;
    t0 = -1;
    ea = gs = ga = ns = hit_w = bc = bfill = imn = imx = omn = omx = 0;
}

// The parameter table, the factory presets (defaults, then what each one
// changes) and their names, the version text, the help tips by hover zone
// and the knob labels.
void Kaltrop_Program::init_tables() {
    for (const kaltrop::ParamRow& row : kaltrop::param_rows)
        param_define(row.number, row.min_value, row.max_value, row.default_value, row.log_scale ? 1 : 0, row.step);

    for (int n = 0; n < factory_preset_count; ++n) {
        fact_begin(n);
        for (const FactoryChange& change : factory_changes)
            if (change.preset == n) fact_set(change.param, change.value);
    }

    for (int n = 0; n < factory_preset_count; ++n)
        cell(*this, fact_nm + n) = kaltrop::first_factory_name_literal + n;
    copy_literal(*this, string_ids::named_base + kl_ver_string, kaltrop::version_literal);

    for (const TipTexts& row : tip_texts) {
        cell(*this, tip_e + row.zone) = row.english;
        cell(*this, tip_r + row.zone) = row.russian;
    }
    for (int k = 0; k < knob_slots; ++k) cell(*this, kn_lb + k) = kaltrop::first_knob_label_literal + k;
}

// Editor state that survives a repeated @init.
void Kaltrop_Program::init_editor_state() {
    if (script::not_equal(kl_ui_init, 1)) {
        kl_ui_init = 1;
        clear_cells(*this, snaps, flush(num_snap * snap_size));
        ab_active = snap_a;
        preset_current = preset_default;
        drag_id = 0;
        dblk_id = dblk_time = -1;
        mouse_was_down = 0;
        help_lang = 0;
        help_on = 1;
        show_about = 0;
        pm_open = 0;
    }
    gfx_ext_retina = 1;
}

// The user preset names, then the user bank: segment 0 a user slot's
// snapshot row, segment 1 its name.
void Kaltrop_Program::init_user_bank() {
    copy_literal(*this, string_ids::named_base + ub_folder_string, kaltrop::product_literal);
    user_name_len = 64;
    user_names = memory::user_names;
    if (!script::truth(names_ready)) {
        names_ready = 1;
        clear_cells(*this, user_names, flush(num_user * user_name_len));
        name_saved_slot = name_edit_slot = -1;
    }

    ub_n = num_user;
    ub_base0 = flush(snaps + snap_user * snap_size);
    ub_step0 = ub_len0 = snap_size;
    ub_base1 = user_names;
    ub_step1 = ub_len1 = user_name_len;
    ub_len2 = ub_len3 = 0;
    ub_name_seg = 1;
    ub_gmem = memory::bank_gmem_start;
    ub_magic = 7342;
}

}  // namespace jsfx
