#pragma once
// The compiled envelope shaper: every script variable is a double member,
// every script section one virtual operation of jsfx::Program.
#include <array>
#include <cstdint>
#include <limits>

#include "jsfx/program.h"
#include "jsfx/program_descriptor.h"
#include "jsfx/program_host.h"

namespace jsfx {

// This program's static description: pins, editor size, slider rows, gmem name.
const ProgramDescriptor* program_descriptor();

class Kaltrop_Program : public Program {
public:
    static constexpr int named_variable_count = 382;
    static constexpr int unnamed_variable_count = 217;
    static constexpr int literal_count = 117;
    static constexpr int named_string_count = 17;

    // Named strings: the string id is string_ids::named_base + the index.
    enum NamedString : int32_t {
        kl_ver_string, ub_folder_string, name_byte_string, pt_tail_string, pt_char_string, pt_byte_string,
        pt_measure_string, pt_visible_string, name_edit_string, name_show_string, kv_string, fv_string,
        pname_string, pm_label_string, name_label_string, pm_label2_string, zk_l_string,
    };

    Kaltrop_Program();  // throws std::bad_alloc when the memory block cannot be mapped
    ~Kaltrop_Program() override;

    void on_init() override;
    void on_slider() override;
    void on_block() override;
    void on_sample() override;
    // @sample over a block of stereo frames, with the same results as
    // on_sample frame by frame (the program host's typed sample loop).
    void run_frames(const StereoFrames& io);
    void on_gfx() override;
    void on_serialize() override;
    void clear_variables() override;
    double* find_variable(const char* name) override;
    void enum_variables(VariableCallback callback, void* user) override;

    // Script variables, in the byte order of their names (the variable table's order).
    double a1, a2, ab_active, ab_w, ab_x, abox_ht, abox_wd, abox_x, abox_y, age, alang_h, alang_hot,
        alang_w, alang_x, alang_y, alpha, amp, amt, armed, asite_h, asite_hot, asite_w, asite_x, asite_y,
        asize_hot, asize_y, asw, at, ax_, ay_;
    double bc, bfill, blk, boost_db;
    double c_att, c_max, c_slow, cf_bh, cf_bw, cf_by, cf_cx, cf_dx, cf_h, cf_w, cf_x, cf_y, copy_w, copy_x,
        cur, cur_id, cur_t, cut_db, cx0, cx1;
    double db_ln, dblk_id, dblk_time, dd, ddy, dly_l, dly_n, dly_r, dpos, dr, drag_id, drag_n, drag_t,
        drag_v;
    double e, e_db, ea, endb, es2;
    double fact, fact_nm, fact_p, fad_bot, fad_fb, fad_ft, fg, fin_x, fine, floor_db, foot_h, foot_y,
        fout_x, fw;
    double g, g_att, g_fast, g_slow, ga, gaps, gfx_host_resize, gfx_site_req, gfx_zoom, gfx_zoom_os,
        gfx_zoom_req, gg, gl, gs, gv;
    double hb, hb_cx, hb_cy, hb_r, hc, hc2, head_h, help_lang, help_on, hit_b, hit_n, hit_w, hold,
        hover_fad, hover_help, hover_knob, hover_mode, hp, hpk, ht_x0, ht_x1;
    double i, ig, imn, imx, in_wave;
    double j, jump;
    double k, kd, kl_ui_init, kn_lb, knob_r, knob_y, kr;
    double la, last_cur, last_mx, last_my, last_r, len, ln10_20, lsp, lst, lya, lyb;
    double mb, mid_top, mode, mode_h, mode_ui, mode_w, mode_x, mode_y, mouse_was_down, mx, mxl, my;
    double n, name_edit_fresh, name_edit_slot, name_modal, name_mouse_cap, name_mouse_down, name_mouse_x,
        name_mouse_y, name_release_wait, name_saved_slot, name_scale, names_count, names_ready, names_slot,
        names_tag, newest, nextb, ng, nh, nl, nparams, ns, num_fact, num_snap, num_user;
    double og, old_num_user, omn, omx;
    double pa_d, pa_i, pa_x, pa_y, pad, pdef, pe, pill_h, pill_y, pk, plog, pm_bx, pm_by, pm_cat, pm_del,
        pm_hit_bin, pm_hit_l, pm_hit_r, pm_hit_s, pm_in_r, pm_k, pm_lw, pm_n, pm_open, pm_rh, pm_rw, pm_rx,
        pm_ry, pm_scroll, pm_sw, pm_ulist, pm_un, pm_user_cur, pm_vis, pm_x, pm_y, pmax, pmin, pmr_w, pq,
        preset_current, preset_default, preset_w, preset_x, press, prevb, pt_caret_x, pt_fh, pt_fw, pt_fx,
        pt_fy, pt_pad, pt_pos, pt_view, punch, px;
    double r, rb, ref, rel_f, rel_s, ring_n;
    double save_w, save_x, scr_h, ser_fmt, ser_tag, show_about, sl, slot_w, sm_x, sm_y, snap_a, snap_b,
        snap_i, snap_size, snap_user, snaps, span_ms, span_t, st_n, st_v, state_mark, strip_h, strip_y, sus;
    double t0, t60, ta_, target, td_r, td_step, td_x0, th, th_style, tip, tip_e, tip_r, title_x1, tk_acc,
        tk_bg, tk_btn, tk_btnhot, tk_btntxt, tk_cap, tk_capedge, tk_caphot, tk_capline, tk_cdim, tk_cdis,
        tk_chot, tk_clabel, tk_ctext, tk_cval, tk_cvalhot, tk_fadbg, tk_ftick, tk_ftick0, tk_grid, tk_head,
        tk_kbody, tk_key, tk_keyhot, tk_keytxt, tk_keytxthot, tk_kptr, tk_kring, tk_kringhot, tk_ktrack,
        tk_less, tk_litink, tk_more, tk_out, tk_pill, tk_pillon, tk_pillontxt, tk_pilltxt, tk_plate,
        tk_rail, tk_rule, tk_scr, tk_sin, tk_strip, tk_title, tk_wave, top, touched, tt, tw;
    double u, ub_base0, ub_base1, ub_base2, ub_base3, ub_gfx_seen, ub_gmem, ub_len0, ub_len1, ub_len2,
        ub_len3, ub_magic, ub_n, ub_name_seg, ub_seen_rev, ub_step0, ub_step1, ub_step2, ub_step3,
        user_name_len, user_names;
    double v;
    double wb, wh, wi_mn, wi_mx, wn, wo_mn, wo_mx, wv, ww, wx, wy;
    double x, x0, x1, xm;
    double y, y0, ya, yb, ym;
    double zk_, zone_db;
    // Parameters and locals of the script's own functions; no name reaches them.
    double unnamed[unnamed_variable_count];

private:
    // Editor script functions (src/effect/editor/), one group per file.
    // Like every script function they take and return script values; the
    // groups up to the text field are public so that tests and rigs can
    // call them one at a time.
public:
    // -- theme and colours
    double apply_theme(double style);
    double set_color(double colour);
    double set_color_alpha(double colour, double alpha);
    // -- parameter model
    double param_from_norm(double n, double t);
    double param_to_norm(double n, double value);
    double param_quantize(double n, double value);
    double widget_param(double id);
    double knob_param(double k);
    double param_set(double n, double value);
    double param_reset(double id);
    double param_automate(double n, double end);
    double drag_begin(double id);
    double knob_value_text(double n, double value);
    // Slider n as the editor may use it: NaN gives the default, anything
    // else is held to the parameter's range.
    double param_value(double n);
    // -- widgets
    double fill_rrect(double x, double y, double w, double h, double radius);
    double draw_text_centered(double text, double x, double y, double w, double h);
    double pill_hit(double x, double w);
    double draw_key(double x, double y, double w, double h);
    double draw_menu_row(double text, double x, double y, double w, double current, double disabled, double hot);
    double fader_y(double gain);
    double draw_fader(double x, double label, double n, double id);
    double draw_knob(double k, double cx, double cy, double rad);
    // -- text field
    double field_key(double text, double key, double limit);
    double field_insert(double text, double ch, double limit);
    double field_delete(double text, double start, double end);
    double caret_left(double text, double p);
    double caret_right(double text, double p);
    double field_end(double text);
    double text_width(double text, double from, double to);
    double field_caret(double text, double avail);
    double draw_field(double x, double y, double w, double h, double text, double pad, double click, double click_x,
                      double click_y);

private:
    // -- frame and layout
    // The frame's steps, public like the other script functions so that
    // tests can run one of them on a frame of their own.
public:
    void frame_scale();   // r from the zoom and the backing scale; fonts when r changed
    void layout();        // every layout variable from gfx_w, gfx_h and r
    // layout's steps, in the order it runs them.
    void layout_bands();
    void layout_panels();
    void layout_header();
    void layout_about();
    void layout_menus();
    void frame_mouse();   // mx, my, mb, press
    void frame_cursor();  // the cursor id, sent only when it changes
    // -- controls and interaction
    double slider_value(double n);  // slider n as the audio thread may be writing it
    void set_fine();
    void hover_detect();
    void click_controls();  // "?" button, release-mode pills, knobs and faders
    void drag_wheel_release();
    void draw_controls();
    // -- hit display
    void draw_hit_display();
    double hit_peaks(const double* starts);
    void hit_span(const double* starts);
    void hit_choose(const double* starts);
    void draw_hit(double n);
    // -- header, A/B and preset bar
    void header_click();
    void draw_header();
    // -- preset menu
public:
    // Input of the open preset menu, save menu or delete confirmation
    // (pm_open 1, 2, 3): hover, wheel, and the click, which it consumes.
    double preset_menu_input();
    // Draws the open overlay, over the controls and under the About box.
    double preset_menu_draw();
    // -- help line and About box
    // The About box's input while it is open, else the title click that
    // opens it; an open box swallows the frame's mouse.
    double about_input();
    // The footer strip, the "?" button and, when shown, the help line.
    double footer_draw();
    // The help text index for what the mouse is over (stored in tip).
    double help_tip();
    // The About box, when open: last of the editor's drawing.
    double about_draw();
    // -- preset-name dialog
    // Opens the dialog on user slot `slot`; returns 1.
    double name_edit_begin(double slot);
    double name_rename_begin(double slot);
    // Opens the dialog on the first free user slot; nothing when none is free.
    double save_as_new();
    // Consumes this frame's typed keys (Escape cancels, Enter commits).
    double name_dialog_keys();
    // Draws the open dialog over everything and handles its mouse.
    double name_dialog();
    // Stores the edited name into the slot and closes; returns -1.
    double name_commit();
    // First step of a frame: keeps the real mouse and, while the dialog
    // (or the wait for its button release) owns the mouse, takes the keys
    // and hides the mouse from the editor.
    double name_frame_begin();
    // Last steps of a frame: the dialog over everything, the save of a
    // committed name, the key routing and the release wait.
    double name_frame_end();
    // Keeps a copy of user slot s (settings and name, as this instance last
    // saw them) in the memory area `area`; slot_unchanged tells whether the
    // slot still holds that preset (or is still free) after re-reading the
    // shared bank. Guards a save or delete the user chose earlier.
    double slot_keep(double s, double area);
    double slot_unchanged(double s, double area);

private:

    void zero_variables();
    void init_embedded_files();

    // @init helpers (script functions).
    double param_define(double n, double minimum, double maximum, double def, double log_flag, double step);
    void fact_begin(double n);
    double fact_set(double i, double value);
    void report_latency();
    // @init's steps, in the order it runs them.
    void init_memory_map();
    void init_constants();
    void init_rate_values();
    void reset_detector();
    void init_tables();
    void init_editor_state();
    void init_user_bank();

    // @sample (kaltrop_dsp.cpp). One body in five stages, compiled as the
    // exact form, which stores every computed result through the flush rule,
    // and as fast forms for each mode and attack switch. @block picks a fast
    // form when the parameters and constants lie where the rule can matter
    // only for a few results; a frame whose input is not ordinary audio, and
    // the frames that read what such a frame left in the look-ahead, take the
    // exact form. The exact form runs the stages on the program's variables,
    // one frame at a time; the fast forms run each stage over a run of frames
    // on a copy of the state, so that the logarithms and exponentials of the
    // run's frames can overlap.
    struct Frame;
    struct DetectState;
    struct LevelState;
    struct CurveState;
    struct OutputState;
    template <int Mode, bool Punch, bool Neutral = false>
    static int32_t fast_frames(Kaltrop_Program& p, const StereoFrames& io, int32_t from);
    using FastFrames = int32_t (*)(Kaltrop_Program&, const StereoFrames&, int32_t);
    void exact_frame(double s0, double s1, double& out0, double& out1);
    void prepare_sample_path();

    // db_ln * ln(level + 1e-12), kept with its argument and reused while the
    // argument stays the same, so every value is the one a fresh call gives.
    struct LevelDb {
        double level;
        double db;
    };
    double level_db(LevelDb& cache, double level) const;
    bool sustain_clamped(double env_db, double slow, double& gain) const;

    // The stages, in their order, and their steps. S is the program itself
    // (the exact form) or the stage's part of the state; a Frame carries one
    // frame's values from stage to stage.
    template <bool Exact, int Mode, class S>
    void detect(S& s, Frame& f);
    template <bool Exact, int Mode, bool Punch, class S>
    void level_gains(S& s, Frame& f) const;
    // The gain curve's per-block switches, which a fast form fixes for a
    // run: a sum of the flags below, or curve_per_frame to read them anew
    // in every frame.
    static constexpr int curve_per_frame = -1;
    static constexpr int curve_scale_neutral = 1;  // scale_neutral_
    static constexpr int curve_lift = 2;           // kr < 1
    static constexpr int curve_body_neutral = 4;   // body_neutral_
    static constexpr int curve_switch_settings = 8;  // every combination of the three
    int curve_switches() const;
    template <bool Exact, int Mode, int Curve, class S>
    void gain_curve(S& s, Frame& f) const;
    template <class S>
    void apply_gain(S& s, Frame& f) const;
    void fast_gain_factors(Frame* frames, int32_t n);
    template <class S>
    void look_ahead_output(S& s, const Frame& f, double& out0, double& out1);

    template <bool Exact, class S>
    void take_input(S& s, Frame& f) const;
    template <bool Exact, class S>
    void follow_envelopes(S& s, Frame& f) const;
    template <bool Exact, class S>
    void detect_onset(S& s, Frame& f);
    template <bool Exact, class S>
    void level_in_db(S& s, Frame& f) const;
    template <bool Exact, int Mode, class S>
    void sustain_mode_gain(S& s, Frame& f) const;
    template <bool Exact, bool Punch, class S>
    void attack_punch(S& s, Frame& f) const;
    template <bool Exact, class S>
    void depth_below_peak(S& s, Frame& f) const;
    template <bool Exact, class S>
    void peak_db(S& s, double peak) const;
    struct Stretch {
        int32_t from, to;
    };
    using QuietStretches = std::array<Stretch, 2>;
    static QuietStretches beyond_scale_floor(const Frame* frames, int32_t last, double quiet, bool fades);
    double scale_tail_gain(double drop, double t0) const;
    void find_scale_floor();
    template <bool Exact, int Mode, int Curve, class S>
    void release_gain(S& s, const Frame& f, double& gain) const;
    template <bool Exact, int Curve, class S>
    void shape_body(S& s, const Frame& f, double& gain) const;
    template <bool Exact, class S>
    void smooth_gain(S& s, Frame& f, double gain) const;
    template <class S>
    void exchange_look_ahead(S& s, const Frame& f);
    template <class S>
    void delayed_output(S& s, const Frame& f, double& left, double& right, double& in_mid, double& out_mid);
    template <class S>
    void capture_display(S& s, double in_mid, double out_mid);
    template <bool Exact, class S>
    void close_display_block(S& s);

    static constexpr double no_key = std::numeric_limits<double>::quiet_NaN();  // matches nothing
    FastFrames fast_frames_ = nullptr;  // this block's fast form, null when only the exact form may run
    int exact_ahead_ = 0;               // frames that still read a look-ahead sample an exact frame wrote
    // Per-block values of @block's parameters.
    bool scale_input_ = false;
    bool scale_output_ = false;
    bool punch_on_ = false;
    int gain_mode_ = 1;            // 0 Sustain, 1 Scale, 2 Time
    double sustain_gain_ = 0;      // -2 * amt
    bool sustain_zero_ = true;     // amt is 0: Sustain mode's gain is 0
    double sustain_reach_ = 0;     // -2 |amt|, see sustain_clamped()
    double sustain_limit_ = 0;     // 24 for amt > 0, 60 for amt < 0
    double sustain_clamp_ = 0;     // the gain at that limit: 24 or -60
    bool scale_neutral_ = false;   // kr is 1: Scale mode's gain is 0
    bool scale_floor_ = false;     // Scale mode, see find_scale_floor()
    // Per side (before a hit was seen, after): the drop below the hit's peak
    // at and below which Scale mode's gain is a constant, and whether that
    // constant is a boost, which fades at low levels.
    double scale_floor_drop_[2] = {};
    bool scale_floor_fades_[2] = {};
    double scale_floor_key_[4] = {no_key, no_key, no_key, no_key};  // the kr, sus, kd and zone_db they hold for
    bool body_neutral_ = false;    // sus is 0 and kd is 1: body shaping changes no gain
    double tail_decay_ = 0;        // the Decay term below the body: -zone_db * (kd - 1)
    double scale_lift_ = 0;        // 1 - kr
    double scale_cut_ = 0;         // kr - 1
    double decay_slope_ = 0;       // kd - 1
    int32_t look_ahead_ = 0;       // la as the fast forms count it
    LevelDb e_log_{no_key, 0}, es2_log_{no_key, 0}, ea_log_{no_key, 0};
    double pk_key_ = no_key, pk_log_ = 0;  // pk and db_ln * ln(pk)
    double gl_gg_ = no_key, gl_value_ = 1;  // gg and gl = exp(gg * ln10_20)
    double cached_db_ln_ = no_key, cached_ln10_20_ = no_key;  // the constants the values above used
};

}  // namespace jsfx
