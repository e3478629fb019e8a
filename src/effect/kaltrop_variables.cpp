// The variable table (every named script variable and the member holding
// it), and the program's construction and variable lookups built on it.
#include <cstring>

#include "effect/kaltrop_tables.h"

namespace jsfx::kaltrop {

// Kept sorted by strcmp byte order because find_variable bisects it, and a row out of place makes
// its name, and possibly others, unreachable there. Underscore (0x5F) sorts before lowercase
// letters and digits sort before both, so "a1" < "a2" < "ab_active" and "ab_w" < "abox_ht". The
// row count must equal named_variable_count, and each row binds the script name to the member that
// stores its value.
const VariableRow variable_table[Kaltrop_Program::named_variable_count] = {
    {"a1", &Kaltrop_Program::a1}, {"a2", &Kaltrop_Program::a2}, {"ab_active", &Kaltrop_Program::ab_active},
    {"ab_w", &Kaltrop_Program::ab_w}, {"ab_x", &Kaltrop_Program::ab_x},
    {"abox_ht", &Kaltrop_Program::abox_ht}, {"abox_wd", &Kaltrop_Program::abox_wd},
    {"abox_x", &Kaltrop_Program::abox_x}, {"abox_y", &Kaltrop_Program::abox_y},
    {"age", &Kaltrop_Program::age}, {"alang_h", &Kaltrop_Program::alang_h},
    {"alang_hot", &Kaltrop_Program::alang_hot}, {"alang_w", &Kaltrop_Program::alang_w},
    {"alang_x", &Kaltrop_Program::alang_x}, {"alang_y", &Kaltrop_Program::alang_y},
    {"alpha", &Kaltrop_Program::alpha}, {"amp", &Kaltrop_Program::amp}, {"amt", &Kaltrop_Program::amt},
    {"armed", &Kaltrop_Program::armed}, {"asite_h", &Kaltrop_Program::asite_h},
    {"asite_hot", &Kaltrop_Program::asite_hot}, {"asite_w", &Kaltrop_Program::asite_w},
    {"asite_x", &Kaltrop_Program::asite_x}, {"asite_y", &Kaltrop_Program::asite_y},
    {"asize_hot", &Kaltrop_Program::asize_hot}, {"asize_y", &Kaltrop_Program::asize_y},
    {"asw", &Kaltrop_Program::asw}, {"at", &Kaltrop_Program::at}, {"ax_", &Kaltrop_Program::ax_},
    {"ay_", &Kaltrop_Program::ay_}, {"bc", &Kaltrop_Program::bc}, {"bfill", &Kaltrop_Program::bfill},
    {"blk", &Kaltrop_Program::blk}, {"boost_db", &Kaltrop_Program::boost_db},
    {"c_att", &Kaltrop_Program::c_att}, {"c_max", &Kaltrop_Program::c_max},
    {"c_slow", &Kaltrop_Program::c_slow}, {"cf_bh", &Kaltrop_Program::cf_bh},
    {"cf_bw", &Kaltrop_Program::cf_bw}, {"cf_by", &Kaltrop_Program::cf_by},
    {"cf_cx", &Kaltrop_Program::cf_cx}, {"cf_dx", &Kaltrop_Program::cf_dx},
    {"cf_h", &Kaltrop_Program::cf_h}, {"cf_w", &Kaltrop_Program::cf_w}, {"cf_x", &Kaltrop_Program::cf_x},
    {"cf_y", &Kaltrop_Program::cf_y}, {"copy_w", &Kaltrop_Program::copy_w},
    {"copy_x", &Kaltrop_Program::copy_x}, {"cur", &Kaltrop_Program::cur},
    {"cur_id", &Kaltrop_Program::cur_id}, {"cur_t", &Kaltrop_Program::cur_t},
    {"cut_db", &Kaltrop_Program::cut_db}, {"cx0", &Kaltrop_Program::cx0}, {"cx1", &Kaltrop_Program::cx1},
    {"db_ln", &Kaltrop_Program::db_ln}, {"dblk_id", &Kaltrop_Program::dblk_id},
    {"dblk_time", &Kaltrop_Program::dblk_time}, {"dd", &Kaltrop_Program::dd},
    {"ddy", &Kaltrop_Program::ddy}, {"dly_l", &Kaltrop_Program::dly_l}, {"dly_n", &Kaltrop_Program::dly_n},
    {"dly_r", &Kaltrop_Program::dly_r}, {"dpos", &Kaltrop_Program::dpos}, {"dr", &Kaltrop_Program::dr},
    {"drag_id", &Kaltrop_Program::drag_id}, {"drag_n", &Kaltrop_Program::drag_n},
    {"drag_t", &Kaltrop_Program::drag_t}, {"drag_v", &Kaltrop_Program::drag_v}, {"e", &Kaltrop_Program::e},
    {"e_db", &Kaltrop_Program::e_db}, {"ea", &Kaltrop_Program::ea}, {"endb", &Kaltrop_Program::endb},
    {"es2", &Kaltrop_Program::es2}, {"fact", &Kaltrop_Program::fact},
    {"fact_nm", &Kaltrop_Program::fact_nm}, {"fact_p", &Kaltrop_Program::fact_p},
    {"fad_bot", &Kaltrop_Program::fad_bot}, {"fad_fb", &Kaltrop_Program::fad_fb},
    {"fad_ft", &Kaltrop_Program::fad_ft}, {"fg", &Kaltrop_Program::fg}, {"fin_x", &Kaltrop_Program::fin_x},
    {"fine", &Kaltrop_Program::fine}, {"floor_db", &Kaltrop_Program::floor_db},
    {"foot_h", &Kaltrop_Program::foot_h}, {"foot_y", &Kaltrop_Program::foot_y},
    {"fout_x", &Kaltrop_Program::fout_x}, {"fw", &Kaltrop_Program::fw}, {"g", &Kaltrop_Program::g},
    {"g_att", &Kaltrop_Program::g_att}, {"g_fast", &Kaltrop_Program::g_fast},
    {"g_slow", &Kaltrop_Program::g_slow}, {"ga", &Kaltrop_Program::ga}, {"gaps", &Kaltrop_Program::gaps},
    {"gfx_host_resize", &Kaltrop_Program::gfx_host_resize},
    {"gfx_site_req", &Kaltrop_Program::gfx_site_req}, {"gfx_zoom", &Kaltrop_Program::gfx_zoom},
    {"gfx_zoom_os", &Kaltrop_Program::gfx_zoom_os}, {"gfx_zoom_req", &Kaltrop_Program::gfx_zoom_req},
    {"gg", &Kaltrop_Program::gg}, {"gl", &Kaltrop_Program::gl}, {"gs", &Kaltrop_Program::gs},
    {"gv", &Kaltrop_Program::gv}, {"hb", &Kaltrop_Program::hb}, {"hb_cx", &Kaltrop_Program::hb_cx},
    {"hb_cy", &Kaltrop_Program::hb_cy}, {"hb_r", &Kaltrop_Program::hb_r}, {"hc", &Kaltrop_Program::hc},
    {"hc2", &Kaltrop_Program::hc2}, {"head_h", &Kaltrop_Program::head_h},
    {"help_lang", &Kaltrop_Program::help_lang}, {"help_on", &Kaltrop_Program::help_on},
    {"hit_b", &Kaltrop_Program::hit_b}, {"hit_n", &Kaltrop_Program::hit_n},
    {"hit_w", &Kaltrop_Program::hit_w}, {"hold", &Kaltrop_Program::hold},
    {"hover_fad", &Kaltrop_Program::hover_fad}, {"hover_help", &Kaltrop_Program::hover_help},
    {"hover_knob", &Kaltrop_Program::hover_knob}, {"hover_mode", &Kaltrop_Program::hover_mode},
    {"hp", &Kaltrop_Program::hp}, {"hpk", &Kaltrop_Program::hpk}, {"ht_x0", &Kaltrop_Program::ht_x0},
    {"ht_x1", &Kaltrop_Program::ht_x1}, {"i", &Kaltrop_Program::i}, {"ig", &Kaltrop_Program::ig},
    {"imn", &Kaltrop_Program::imn}, {"imx", &Kaltrop_Program::imx}, {"in_wave", &Kaltrop_Program::in_wave},
    {"j", &Kaltrop_Program::j}, {"jump", &Kaltrop_Program::jump}, {"k", &Kaltrop_Program::k},
    {"kd", &Kaltrop_Program::kd}, {"kl_ui_init", &Kaltrop_Program::kl_ui_init},
    {"kn_lb", &Kaltrop_Program::kn_lb}, {"knob_r", &Kaltrop_Program::knob_r},
    {"knob_y", &Kaltrop_Program::knob_y}, {"kr", &Kaltrop_Program::kr}, {"la", &Kaltrop_Program::la},
    {"last_cur", &Kaltrop_Program::last_cur}, {"last_mx", &Kaltrop_Program::last_mx},
    {"last_my", &Kaltrop_Program::last_my}, {"last_r", &Kaltrop_Program::last_r},
    {"len", &Kaltrop_Program::len}, {"ln10_20", &Kaltrop_Program::ln10_20}, {"lsp", &Kaltrop_Program::lsp},
    {"lst", &Kaltrop_Program::lst}, {"lya", &Kaltrop_Program::lya}, {"lyb", &Kaltrop_Program::lyb},
    {"mb", &Kaltrop_Program::mb}, {"mid_top", &Kaltrop_Program::mid_top}, {"mode", &Kaltrop_Program::mode},
    {"mode_h", &Kaltrop_Program::mode_h}, {"mode_ui", &Kaltrop_Program::mode_ui},
    {"mode_w", &Kaltrop_Program::mode_w}, {"mode_x", &Kaltrop_Program::mode_x},
    {"mode_y", &Kaltrop_Program::mode_y}, {"mouse_was_down", &Kaltrop_Program::mouse_was_down},
    {"mx", &Kaltrop_Program::mx}, {"mxl", &Kaltrop_Program::mxl}, {"my", &Kaltrop_Program::my},
    {"n", &Kaltrop_Program::n}, {"name_edit_fresh", &Kaltrop_Program::name_edit_fresh},
    {"name_edit_slot", &Kaltrop_Program::name_edit_slot}, {"name_modal", &Kaltrop_Program::name_modal},
    {"name_mouse_cap", &Kaltrop_Program::name_mouse_cap},
    {"name_mouse_down", &Kaltrop_Program::name_mouse_down},
    {"name_mouse_x", &Kaltrop_Program::name_mouse_x}, {"name_mouse_y", &Kaltrop_Program::name_mouse_y},
    {"name_release_wait", &Kaltrop_Program::name_release_wait},
    {"name_saved_slot", &Kaltrop_Program::name_saved_slot}, {"name_scale", &Kaltrop_Program::name_scale},
    {"names_count", &Kaltrop_Program::names_count}, {"names_ready", &Kaltrop_Program::names_ready},
    {"names_slot", &Kaltrop_Program::names_slot}, {"names_tag", &Kaltrop_Program::names_tag},
    {"newest", &Kaltrop_Program::newest}, {"nextb", &Kaltrop_Program::nextb}, {"ng", &Kaltrop_Program::ng},
    {"nh", &Kaltrop_Program::nh}, {"nl", &Kaltrop_Program::nl}, {"nparams", &Kaltrop_Program::nparams},
    {"ns", &Kaltrop_Program::ns}, {"num_fact", &Kaltrop_Program::num_fact},
    {"num_snap", &Kaltrop_Program::num_snap}, {"num_user", &Kaltrop_Program::num_user},
    {"og", &Kaltrop_Program::og}, {"old_num_user", &Kaltrop_Program::old_num_user},
    {"omn", &Kaltrop_Program::omn}, {"omx", &Kaltrop_Program::omx}, {"pa_d", &Kaltrop_Program::pa_d},
    {"pa_i", &Kaltrop_Program::pa_i}, {"pa_x", &Kaltrop_Program::pa_x}, {"pa_y", &Kaltrop_Program::pa_y},
    {"pad", &Kaltrop_Program::pad}, {"pdef", &Kaltrop_Program::pdef}, {"pe", &Kaltrop_Program::pe},
    {"pill_h", &Kaltrop_Program::pill_h}, {"pill_y", &Kaltrop_Program::pill_y},
    {"pk", &Kaltrop_Program::pk}, {"plog", &Kaltrop_Program::plog}, {"pm_bx", &Kaltrop_Program::pm_bx},
    {"pm_by", &Kaltrop_Program::pm_by}, {"pm_cat", &Kaltrop_Program::pm_cat},
    {"pm_del", &Kaltrop_Program::pm_del}, {"pm_hit_bin", &Kaltrop_Program::pm_hit_bin},
    {"pm_hit_l", &Kaltrop_Program::pm_hit_l}, {"pm_hit_r", &Kaltrop_Program::pm_hit_r},
    {"pm_hit_s", &Kaltrop_Program::pm_hit_s}, {"pm_in_r", &Kaltrop_Program::pm_in_r},
    {"pm_k", &Kaltrop_Program::pm_k}, {"pm_lw", &Kaltrop_Program::pm_lw}, {"pm_n", &Kaltrop_Program::pm_n},
    {"pm_open", &Kaltrop_Program::pm_open}, {"pm_rh", &Kaltrop_Program::pm_rh},
    {"pm_rw", &Kaltrop_Program::pm_rw}, {"pm_rx", &Kaltrop_Program::pm_rx},
    {"pm_ry", &Kaltrop_Program::pm_ry}, {"pm_scroll", &Kaltrop_Program::pm_scroll},
    {"pm_sw", &Kaltrop_Program::pm_sw}, {"pm_ulist", &Kaltrop_Program::pm_ulist},
    {"pm_un", &Kaltrop_Program::pm_un}, {"pm_user_cur", &Kaltrop_Program::pm_user_cur},
    {"pm_vis", &Kaltrop_Program::pm_vis}, {"pm_x", &Kaltrop_Program::pm_x},
    {"pm_y", &Kaltrop_Program::pm_y}, {"pmax", &Kaltrop_Program::pmax}, {"pmin", &Kaltrop_Program::pmin},
    {"pmr_w", &Kaltrop_Program::pmr_w}, {"pq", &Kaltrop_Program::pq},
    {"preset_current", &Kaltrop_Program::preset_current},
    {"preset_default", &Kaltrop_Program::preset_default}, {"preset_w", &Kaltrop_Program::preset_w},
    {"preset_x", &Kaltrop_Program::preset_x}, {"press", &Kaltrop_Program::press},
    {"prevb", &Kaltrop_Program::prevb}, {"pt_caret_x", &Kaltrop_Program::pt_caret_x},
    {"pt_fh", &Kaltrop_Program::pt_fh}, {"pt_fw", &Kaltrop_Program::pt_fw},
    {"pt_fx", &Kaltrop_Program::pt_fx}, {"pt_fy", &Kaltrop_Program::pt_fy},
    {"pt_pad", &Kaltrop_Program::pt_pad}, {"pt_pos", &Kaltrop_Program::pt_pos},
    {"pt_view", &Kaltrop_Program::pt_view}, {"punch", &Kaltrop_Program::punch},
    {"px", &Kaltrop_Program::px}, {"r", &Kaltrop_Program::r}, {"rb", &Kaltrop_Program::rb},
    {"ref", &Kaltrop_Program::ref}, {"rel_f", &Kaltrop_Program::rel_f}, {"rel_s", &Kaltrop_Program::rel_s},
    {"ring_n", &Kaltrop_Program::ring_n}, {"save_w", &Kaltrop_Program::save_w},
    {"save_x", &Kaltrop_Program::save_x}, {"scr_h", &Kaltrop_Program::scr_h},
    {"ser_fmt", &Kaltrop_Program::ser_fmt}, {"ser_tag", &Kaltrop_Program::ser_tag},
    {"show_about", &Kaltrop_Program::show_about}, {"sl", &Kaltrop_Program::sl},
    {"slot_w", &Kaltrop_Program::slot_w}, {"sm_x", &Kaltrop_Program::sm_x},
    {"sm_y", &Kaltrop_Program::sm_y}, {"snap_a", &Kaltrop_Program::snap_a},
    {"snap_b", &Kaltrop_Program::snap_b}, {"snap_i", &Kaltrop_Program::snap_i},
    {"snap_size", &Kaltrop_Program::snap_size}, {"snap_user", &Kaltrop_Program::snap_user},
    {"snaps", &Kaltrop_Program::snaps}, {"span_ms", &Kaltrop_Program::span_ms},
    {"span_t", &Kaltrop_Program::span_t}, {"st_n", &Kaltrop_Program::st_n},
    {"st_v", &Kaltrop_Program::st_v}, {"state_mark", &Kaltrop_Program::state_mark},
    {"strip_h", &Kaltrop_Program::strip_h}, {"strip_y", &Kaltrop_Program::strip_y},
    {"sus", &Kaltrop_Program::sus}, {"t0", &Kaltrop_Program::t0}, {"t60", &Kaltrop_Program::t60},
    {"ta_", &Kaltrop_Program::ta_}, {"target", &Kaltrop_Program::target}, {"td_r", &Kaltrop_Program::td_r},
    {"td_step", &Kaltrop_Program::td_step}, {"td_x0", &Kaltrop_Program::td_x0},
    {"th", &Kaltrop_Program::th}, {"th_style", &Kaltrop_Program::th_style}, {"tip", &Kaltrop_Program::tip},
    {"tip_e", &Kaltrop_Program::tip_e}, {"tip_r", &Kaltrop_Program::tip_r},
    {"title_x1", &Kaltrop_Program::title_x1}, {"tk_acc", &Kaltrop_Program::tk_acc},
    {"tk_bg", &Kaltrop_Program::tk_bg}, {"tk_btn", &Kaltrop_Program::tk_btn},
    {"tk_btnhot", &Kaltrop_Program::tk_btnhot}, {"tk_btntxt", &Kaltrop_Program::tk_btntxt},
    {"tk_cap", &Kaltrop_Program::tk_cap}, {"tk_capedge", &Kaltrop_Program::tk_capedge},
    {"tk_caphot", &Kaltrop_Program::tk_caphot}, {"tk_capline", &Kaltrop_Program::tk_capline},
    {"tk_cdim", &Kaltrop_Program::tk_cdim}, {"tk_cdis", &Kaltrop_Program::tk_cdis},
    {"tk_chot", &Kaltrop_Program::tk_chot}, {"tk_clabel", &Kaltrop_Program::tk_clabel},
    {"tk_ctext", &Kaltrop_Program::tk_ctext}, {"tk_cval", &Kaltrop_Program::tk_cval},
    {"tk_cvalhot", &Kaltrop_Program::tk_cvalhot}, {"tk_fadbg", &Kaltrop_Program::tk_fadbg},
    {"tk_ftick", &Kaltrop_Program::tk_ftick}, {"tk_ftick0", &Kaltrop_Program::tk_ftick0},
    {"tk_grid", &Kaltrop_Program::tk_grid}, {"tk_head", &Kaltrop_Program::tk_head},
    {"tk_kbody", &Kaltrop_Program::tk_kbody}, {"tk_key", &Kaltrop_Program::tk_key},
    {"tk_keyhot", &Kaltrop_Program::tk_keyhot}, {"tk_keytxt", &Kaltrop_Program::tk_keytxt},
    {"tk_keytxthot", &Kaltrop_Program::tk_keytxthot}, {"tk_kptr", &Kaltrop_Program::tk_kptr},
    {"tk_kring", &Kaltrop_Program::tk_kring}, {"tk_kringhot", &Kaltrop_Program::tk_kringhot},
    {"tk_ktrack", &Kaltrop_Program::tk_ktrack}, {"tk_less", &Kaltrop_Program::tk_less},
    {"tk_litink", &Kaltrop_Program::tk_litink}, {"tk_more", &Kaltrop_Program::tk_more},
    {"tk_out", &Kaltrop_Program::tk_out}, {"tk_pill", &Kaltrop_Program::tk_pill},
    {"tk_pillon", &Kaltrop_Program::tk_pillon}, {"tk_pillontxt", &Kaltrop_Program::tk_pillontxt},
    {"tk_pilltxt", &Kaltrop_Program::tk_pilltxt}, {"tk_plate", &Kaltrop_Program::tk_plate},
    {"tk_rail", &Kaltrop_Program::tk_rail}, {"tk_rule", &Kaltrop_Program::tk_rule},
    {"tk_scr", &Kaltrop_Program::tk_scr}, {"tk_sin", &Kaltrop_Program::tk_sin},
    {"tk_strip", &Kaltrop_Program::tk_strip}, {"tk_title", &Kaltrop_Program::tk_title},
    {"tk_wave", &Kaltrop_Program::tk_wave}, {"top", &Kaltrop_Program::top},
    {"touched", &Kaltrop_Program::touched}, {"tt", &Kaltrop_Program::tt}, {"tw", &Kaltrop_Program::tw},
    {"u", &Kaltrop_Program::u}, {"ub_base0", &Kaltrop_Program::ub_base0},
    {"ub_base1", &Kaltrop_Program::ub_base1}, {"ub_base2", &Kaltrop_Program::ub_base2},
    {"ub_base3", &Kaltrop_Program::ub_base3}, {"ub_gfx_seen", &Kaltrop_Program::ub_gfx_seen},
    {"ub_gmem", &Kaltrop_Program::ub_gmem}, {"ub_len0", &Kaltrop_Program::ub_len0},
    {"ub_len1", &Kaltrop_Program::ub_len1}, {"ub_len2", &Kaltrop_Program::ub_len2},
    {"ub_len3", &Kaltrop_Program::ub_len3}, {"ub_magic", &Kaltrop_Program::ub_magic},
    {"ub_n", &Kaltrop_Program::ub_n}, {"ub_name_seg", &Kaltrop_Program::ub_name_seg},
    {"ub_seen_rev", &Kaltrop_Program::ub_seen_rev}, {"ub_step0", &Kaltrop_Program::ub_step0},
    {"ub_step1", &Kaltrop_Program::ub_step1}, {"ub_step2", &Kaltrop_Program::ub_step2},
    {"ub_step3", &Kaltrop_Program::ub_step3}, {"user_name_len", &Kaltrop_Program::user_name_len},
    {"user_names", &Kaltrop_Program::user_names}, {"v", &Kaltrop_Program::v}, {"wb", &Kaltrop_Program::wb},
    {"wh", &Kaltrop_Program::wh}, {"wi_mn", &Kaltrop_Program::wi_mn}, {"wi_mx", &Kaltrop_Program::wi_mx},
    {"wn", &Kaltrop_Program::wn}, {"wo_mn", &Kaltrop_Program::wo_mn}, {"wo_mx", &Kaltrop_Program::wo_mx},
    {"wv", &Kaltrop_Program::wv}, {"ww", &Kaltrop_Program::ww}, {"wx", &Kaltrop_Program::wx},
    {"wy", &Kaltrop_Program::wy}, {"x", &Kaltrop_Program::x}, {"x0", &Kaltrop_Program::x0},
    {"x1", &Kaltrop_Program::x1}, {"xm", &Kaltrop_Program::xm}, {"y", &Kaltrop_Program::y},
    {"y0", &Kaltrop_Program::y0}, {"ya", &Kaltrop_Program::ya}, {"yb", &Kaltrop_Program::yb},
    {"ym", &Kaltrop_Program::ym}, {"zk_", &Kaltrop_Program::zk_}, {"zone_db", &Kaltrop_Program::zone_db},
};

}  // namespace jsfx::kaltrop

namespace jsfx {

// Hands the base the literal and named-string tables with their counts and the memory size from
// the program descriptor. Only then does it zero the named and unnamed variables and attach the
// embedded-file row, so a new program starts with every table-listed variable at 0.
Kaltrop_Program::Kaltrop_Program()
    : Program(kaltrop::literal_table, literal_count, kaltrop::named_string_names, named_string_count, 0,
              program_descriptor()->memory_size) {
    // The same routine backs clear_variables, so a reset and a fresh construction leave the
    // variables alike.
    zero_variables();
    // Sets the embedded-file pointer to the shared placeholder, so it is never left unset, while
    // the count stays 0.
    init_embedded_files();
}

Kaltrop_Program::~Kaltrop_Program() = default;

// Clears only what this class owns: every member reachable through variable_table, then every
// element of unnamed. Memory and base-class state are left alone.
void Kaltrop_Program::zero_variables() {
    // Writes through the pointer-to-member, so each row clears the field of this object and no
    // other instance.
    for (const kaltrop::VariableRow& row : kaltrop::variable_table) this->*row.member = 0;
    // The unnamed values have no table row, so they are cleared separately. Skipping this would
    // let a reset keep their old values.
    for (double& v : unnamed) v = 0;
}

// Called only from the constructor. Embedded files are fixed per program, so clear_variables does
// not repeat this.
void Kaltrop_Program::init_embedded_files() {
    embedded_files = &kaltrop::embedded_placeholder;
    // With a count of 0, any loop over embedded_files never reads the placeholder row.
    embedded_count = 0;
}

// Resets variables only. Memory and embedded files keep their contents, since zero_variables
// touches neither.
void Kaltrop_Program::clear_variables() { zero_variables(); }

// A binary search over the half-open range [lo, hi) of the sorted table. Each step compares
// against the middle row and discards the half that cannot hold the name. When lo meets hi the
// name is not in the table. For example, with 5 rows and the name at index 3, mid is 2 (order > 0,
// so lo = 3), then mid is 4 (order < 0, so hi = 4), then mid is 3, which matches.
double* Kaltrop_Program::find_variable(const char* name) {
    int lo = 0;
    int hi = named_variable_count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // strcmp compares bytes, so lookups are case-sensitive: "Mode" does not find "mode". This
        // must be the same ordering the table is sorted by, or the halving goes the wrong way.
        const int order = std::strcmp(name, kaltrop::variable_table[mid].name);
        // Returns the address of the member inside this object. A caller holding it reads and
        // writes the live variable for as long as the program exists.
        if (order == 0) return &(this->*kaltrop::variable_table[mid].member);
        // A name that sorts lower lies left of mid, so mid is excluded by setting hi to it.
        // Otherwise lo moves past mid, which keeps the range shrinking on every step and ends the
        // loop.
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    // Names that are not in the table, including any that were misspelled or left out, are handed
    // to the base class, whose result is returned unchanged.
    return Program::find_variable(name);
}

// Reports each table variable once, in table (byte-sorted) order, with the live address of its
// member and the caller's user pointer passed through unchanged. The unnamed values and names that
// only the base lookup resolves are not reported here.
void Kaltrop_Program::enum_variables(VariableCallback callback, void* user) {
    for (const kaltrop::VariableRow& row : kaltrop::variable_table) callback(row.name, &(this->*row.member), user);
}

}  // namespace jsfx
