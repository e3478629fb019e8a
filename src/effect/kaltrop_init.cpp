// @init: memory layout, sample-rate constants, detector reset and the tables
// the editor and the preset logic read.
#include <cmath>

#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_memory.h"
#include "jsfx/builtins_string.h"

namespace jsfx {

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

struct TipRow {
    double zone, english, russian;
};

constexpr TipRow tip_rows[] = {
    {0, 10008, 10009},   {1, 10010, 10011},   {2, 10012, 10013},   {3, 10014, 10015},   {4, 10016, 10017},
    {5, 10018, 10019},   {6, 10020, 10021},   {7, 10022, 10023},   {8, 10024, 10025},   {10, 10026, 10027},
    {120, 10028, 10029}, {130, 10030, 10031}, {131, 10032, 10033}, {132, 10034, 10035}, {133, 10036, 10037},
    {134, 10038, 10039}, {135, 10040, 10041}, {137, 10042, 10043},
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
    // 1. Memory map and constants.
    dly_l = 0;
    dly_r = 1024;
    dly_n = 1024;
    wi_mx = 4096;
    wi_mn = 12288;
    wo_mx = 20480;
    wo_mn = 28672;
    ring_n = 8000;
    hit_b = 36864;
    hit_n = 64;
    hpk = 37000;
    gaps = 37064;
    lst = 37128;
    lsp = 37192;
    pmin = 37300;
    pmax = 37320;
    pdef = 37340;
    plog = 37360;
    pq = 37380;
    touched = 37400;
    kn_lb = 37420;
    fact = 38400;
    fact_nm = 38600;
    tip_e = 39000;
    tip_r = 39200;
    snaps = 40000;
    pm_ulist = 41700;

    ln10_20 = flush(std::log(10.0) / 20);
    db_ln = flush(20 / std::log(10.0));
    zone_db = 12;
    floor_db = 48;
    boost_db = 24;
    cut_db = 90;
    nparams = 10;
    num_fact = 7;
    preset_default = 100;
    num_snap = 100;
    snap_size = 16;
    snap_a = 0;
    snap_b = 1;
    snap_user = 2;
    num_user = 98;
    old_num_user = 8;
    ser_tag = 7102;

    // 2. Sample-rate values. Each delay line holds dly_n samples, so above
    // about 512 kHz the look-ahead (and the latency reported for it) stops at
    // what the lines hold instead of running into the neighbouring line.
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

    // 3. Silent delay lines and a detector that has seen no hit.
    clear_cells(*this, 0, 2048);
    exact_ahead_ = 0;
    dpos = e = es2 = sl = hc = hc2 = 0;
    pk = mxl = 1e-9;
    armed = 1;
    t0 = -1;
    ea = gs = ga = ns = hit_w = bc = bfill = imn = imx = omn = omx = 0;

    // 4. Parameter table: n, minimum, maximum, default, log flag, step.
    param_define(1, 0, 2, 1, 0, 1);
    param_define(2, -100, 100, 0, 0, 0.1);
    param_define(3, 0.25, 4, 1, 1, 0.001);
    param_define(4, -12, 12, 0, 0, 0.01);
    param_define(5, -100, 100, 0, 0, 0.1);
    param_define(6, 0.25, 4, 1, 1, 0.001);
    param_define(7, 15, 3000, 300, 1, 0.1);
    param_define(8, -24, 24, 0, 0, 0.1);
    param_define(9, 0, 2, 0, 0, 1);
    param_define(10, -24, 24, 0, 0, 0.1);

    // 5. Factory presets: defaults, then what each one changes.
    fact_begin(0);
    fact_begin(1);
    fact_set(2, 30);
    fact_set(6, 0.5);
    fact_begin(2);
    fact_set(3, 0.7);
    fact_set(6, 0.6);
    fact_begin(3);
    fact_set(4, 3);
    fact_set(6, 2);
    fact_begin(4);
    fact_set(2, 50);
    fact_begin(5);
    fact_set(2, -40);
    fact_begin(6);
    fact_set(1, 2);
    fact_set(7, 120);

    // 6. Preset names and the version text.
    for (int n = 0; n < 7; ++n) cell(*this, fact_nm + n) = string_ids::literal_base + n;
    copy_literal(*this, string_ids::named_base + kl_ver_string, 10007);

    // 7. Help tips by hover zone, then the knob labels.
    for (const TipRow& row : tip_rows) {
        cell(*this, tip_e + row.zone) = row.english;
        cell(*this, tip_r + row.zone) = row.russian;
    }
    for (int k = 0; k < 4; ++k) cell(*this, kn_lb + k) = 10044 + k;

    // 8. Editor state that survives a repeated @init.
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

    // 9, 10.
    gfx_ext_retina = 1;
    copy_literal(*this, string_ids::named_base + ub_folder_string, 10048);

    // 11. User preset names.
    user_name_len = 64;
    user_names = 7900000;
    if (!script::truth(names_ready)) {
        names_ready = 1;
        clear_cells(*this, user_names, flush(num_user * user_name_len));
        name_saved_slot = name_edit_slot = -1;
    }

    // 12. The user bank: segment 0 a user slot's snapshot row, segment 1 its name.
    ub_n = num_user;
    ub_base0 = flush(snaps + snap_user * snap_size);
    ub_step0 = ub_len0 = snap_size;
    ub_base1 = user_names;
    ub_step1 = ub_len1 = user_name_len;
    ub_len2 = ub_len3 = 0;
    ub_name_seg = 1;
    ub_gmem = 1000;
    ub_magic = 7342;

    report_latency();
    prepare_sample_path();
}

}  // namespace jsfx
