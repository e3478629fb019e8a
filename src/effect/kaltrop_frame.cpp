// The effect's descriptor, slider rows and string tables.
#include <array>

#include "effect/kaltrop_params.h"
#include "effect/kaltrop_tables.h"

namespace jsfx {
namespace {

// The host's view of each parameter; log shapes are left to the editor.
constexpr SliderDescriptor slider_row(const kaltrop::ParamRow& p) {
    // The fields are filled positionally, so their order must match SliderDescriptor's
    // declaration. The number, default, range, step, enum names and label are copied from the row,
    // and log_scale is not passed on. A null enum_names marks a continuous parameter, while the
    // two enum rows give tab-separated choices. The slider number comes from p.number (1..10), not
    // from the row's position.
    return {p.number, "", p.default_value, p.min_value, p.max_value, p.step, "", p.enum_names, p.label, 1};
}

// The lambda runs at compile time, so the descriptor points into static storage that exists before
// any program is built. The rows stay in param_rows order, so rows[i] describes parameter i + 1,
// which matches param_row(n) = param_rows[n - 1] and slider_index(n) = n - 1.
constexpr auto slider_rows = [] {
    // The array is value-initialised first, so a constexpr lambda may return it; the loop then
    // overwrites every element.
    std::array<SliderDescriptor, kaltrop::parameter_count> rows{};
    // param_rows is declared with exactly parameter_count entries, so the indices 0..9 cover both
    // arrays.
    for (int i = 0; i < kaltrop::parameter_count; ++i) rows[i] = slider_row(kaltrop::param_rows[i]);
    return rows;
}();

// Two inputs and two outputs, an editor of 550 by 440 at rate 60, and the ten slider rows with
// their count. preset_value reads sliders and slider_count from here, so these ranges are also the
// ones presets are clamped to. keep_variables is 1, and @init's kl_ui_init and names_ready flags
// rely on it to skip their reset on a repeated @init. The user bank sits at cell 1000 of the gmem
// block named here, and the Kaltrop_Program constructor sizes its memory from memory_size.
constexpr ProgramDescriptor descriptor = {
    "Kaltrop (by Orlund)",  // desc
    2,                      // num_inputs
    2,                      // num_outputs
    550,                    // gfx_width
    440,                    // gfx_height
    60,                     // gfx_rate
    slider_rows.data(),
    static_cast<int32_t>(slider_rows.size()),
    1,                  // keep_variables
    "Kaltrop_NamedV1",  // gmem_name
    default_memory_size,  // memory_size
    0,                  // wants_midi_in
    0,                  // wants_midi_out
};

}  // namespace

// Returns the address of a static constexpr object, so the pointer stays valid for the whole run;
// callers must not free it.
const ProgramDescriptor* program_descriptor() { return &descriptor; }

namespace kaltrop {

// The project version, which the build passes in, as the editor shows it.
constexpr char version_text[] = "v" KALTROP_VERSION;

// {text, UTF-8 byte length}
const Literal literal_table[Kaltrop_Program::literal_count] = {
    {"Default", 7},  // 10000
    {"Tight Kick", 10},  // 10001
    {"Short Snare", 11},  // 10002
    {"Long Tom", 8},  // 10003
    {"Punch", 5},  // 10004
    {"Soft Attack", 11},  // 10005
    {"Gate 120 ms", 11},  // 10006
    {version_text, sizeof(version_text) - 1},  // 10007
    {"KALTROP - shapes every drum hit: Attack the front, Decay and Sustain the body, Release the tail.", 96},  // 10008
    {"KALTROP - форма каждого удара: Attack - фронт, Decay и Sustain - тело, Release - хвост.", 119},  // 10009
    {"RELEASE MODE - Sustain: classic transient designer; Scale: the natural decay x times longer / shorter; Time: the tail to -60 dB in so many ms.", 142},  // 10010
    {"РЕЖИМ RELEASE - Sustain: классический транзиент-дизайнер; Scale: естественный спад в x раз длиннее / короче; Time: хвост до -60 dB за столько мс.", 230},  // 10011
    {"ATTACK - the front of the hit: right sharper, left softer. Double-click resets.", 79},  // 10012
    {"ATTACK - фронт удара: вправо резче, влево мягче. Двойной клик - сброс.", 117},  // 10013
    {"DECAY - the pace of the first 12 dB after the peak (the body): x2 twice as slow, x0.5 twice as fast.", 100},  // 10014
    {"DECAY - темп первых 12 dB после пика (тело): x2 - вдвое медленнее, x0.5 - вдвое быстрее.", 137},  // 10015
    {"SUSTAIN - the level of the body after the first 12 dB of the drop.", 66},  // 10016
    {"SUSTAIN - уровень тела после первых 12 dB спада.", 75},  // 10017
    {"RELEASE (Sustain) - the tail, classic: right longer, left shorter.", 66},  // 10018
    {"RELEASE (Sustain) - хвост, классически: вправо длиннее, влево короче.", 109},  // 10019
    {"RELEASE (Scale) - the tail under -12 dB keeps its shape and lasts x times as long.", 82},  // 10020
    {"RELEASE (Scale) - хвост ниже -12 dB сохраняет форму и звучит в x раз дольше.", 116},  // 10021
    {"RELEASE (Time) - the tail goes down to -60 dB in this time after the hit.", 73},  // 10022
    {"RELEASE (Time) - хвост уходит до -60 dB за это время после удара.", 98},  // 10023
    {"OUT - output gain. Drag or use the wheel (0.5 dB, 0.1 dB with Shift); double-click resets.", 90},  // 10024
    {"OUT - громкость на выходе. Тяните или крутите колесо (0.5 dB, с Shift 0.1 dB); двойной клик - сброс.", 156},  // 10025
    {"IN - input gain, before the detector. Drag or use the wheel (0.5 dB, 0.1 dB with Shift); double-click resets.", 109},  // 10026
    {"IN - громкость на входе, до детектора. Тяните или крутите колесо (0.5 dB, с Shift 0.1 dB); двойной клик - сброс.", 178},  // 10027
    {"HITS - every hit from its start: grey the input, gold the output; earlier hits fade out.", 88},  // 10028
    {"УДАРЫ - каждый удар от начала: серое - вход, золото - выход; прежние удары тают.", 139},  // 10029
    {"A / B - two settings to compare; a click on the active one switches.", 68},  // 10030
    {"A / B - две настройки для сравнения; клик по активной переключает.", 115},  // 10031
    {"COPY - copies the current settings to the other slot.", 53},  // 10032
    {"COPY - копирует текущие настройки в другую ячейку.", 87},  // 10033
    {"PRESETS - factory and user presets (the user ones are shared by every Kaltrop).", 79},  // 10034
    {"ПРЕСЕТЫ - заводские и свои (свои общие для всех Kaltrop).", 94},  // 10035
    {"SAVE - stores the current settings in a user preset.", 52},  // 10036
    {"SAVE - сохраняет текущие настройки в свой пресет.", 85},  // 10037
    {"THEMES - Graphite, Console, Instrument.", 39},  // 10038
    {"ТЕМЫ - Graphite, Console, Instrument.", 41},  // 10039
    {"? - this help line on or off. Its language is in the About box (click the name).", 80},  // 10040
    {"? - включает и выключает эту строку. Язык выбирается в окне About (клик по названию).", 145},  // 10041
    {"KALTROP - click the name for the About box: version, license, contacts.", 71},  // 10042
    {"KALTROP - клик по названию открывает окно About: версия, лицензия, контакты.", 125},  // 10043
    {"ATTACK", 6},  // 10044
    {"DECAY", 5},  // 10045
    {"SUSTAIN", 7},  // 10046
    {"RELEASE", 7},  // 10047
    {"Kaltrop", 7},  // 10048
    {"", 0},  // 10049
    {"%c", 2},  // 10050
    {"User %d", 7},  // 10051
    {"Arial", 5},  // 10052
    {"Имя пресета", 21},  // 10053
    {"Preset name", 11},  // 10054
    {"Введите имя...", 24},  // 10055
    {"Enter a name...", 15},  // 10056
    {"Отмена", 12},  // 10057
    {"Cancel", 6},  // 10058
    {"Сохранить", 18},  // 10059
    {"Save", 4},  // 10060
    {"+%d %%", 6},  // 10061
    {"%d %%", 5},  // 10062
    {"x%.2f", 5},  // 10063
    {"x%.1f", 5},  // 10064
    {"+%.1f dB", 8},  // 10065
    {"%.1f dB", 7},  // 10066
    {"0.0 dB", 6},  // 10067
    {"%d ms", 5},  // 10068
    {"%.2f s", 6},  // 10069
    {"0.0", 3},  // 10070
    {"%+.1f", 5},  // 10071
    {"KALTROP", 7},  // 10072
    {"Copy to B", 9},  // 10073
    {"A", 1},  // 10074
    {"B", 1},  // 10075
    {"Copy to A", 9},  // 10076
    {"No preset", 9},  // 10077
    {"SCALE", 5},  // 10078
    {"TIME", 4},  // 10079
    {"IN", 2},  // 10080
    {"OUT", 3},  // 10081
    {"?", 1},  // 10082
    {"Factory", 7},  // 10083
    {"User", 4},  // 10084
    {">", 1},  // 10085
    {"+  Save current as new...", 25},  // 10086
    {"%d presets: delete one first", 28},  // 10087
    {"Replace \"%s\"", 12},  // 10088
    {"+  Save as new...", 17},  // 10089
    {"Удалить пресет \"%s\"?", 33},  // 10090
    {"Delete preset \"%s\"?", 19},  // 10091
    {"Он исчезнет из всех Kaltrop. Отменить нельзя.", 75},  // 10092
    {"It goes from every Kaltrop. This can't be undone.", 49},  // 10093
    {"Удалить", 14},  // 10094
    {"Delete", 6},  // 10095
    {"Длина и форма ударов барабанов: атака, тело, хвост.", 91},  // 10096
    {"Length and shape of drum hits: attack, body, tail.", 50},  // 10097
    {"© 2026 Orlund Audio", 20},  // 10098
    {"Free for everyone, installed and updated with Orlund Hub, the Orlund Audio app.", 79},  // 10099
    {"orlund.audio", 12},  // 10100
    {"Messenger: @orlund_audio", 24},  // 10101
    {"E-mail: hello@orlund.audio", 26},  // 10102
    {"Язык подсказок", 27},  // 10103
    {"Help language", 13},  // 10104
    {"English", 7},  // 10105
    {"Русский", 14},  // 10106
    {"Размер окна", 21},  // 10107
    {"Window size", 11},  // 10108
    {"%d%%", 4},  // 10109
    {"Wg", 2},  // 10110
    {"Окно JSFX задаёт REAPER: тяните за угол. В VST3 - 50...150 %.", 84},  // 10111
    {"REAPER sizes a JSFX window: drag its corner. The VST3 offers 50...150 %.", 72},  // 10112
    {"Клик в другом месте закрывает окно.", 64},  // 10113
    {"Click anywhere else to close.", 29},  // 10114
    {"Клик в любом месте закрывает окно.", 62},  // 10115
    {"Click anywhere to close.", 24},  // 10116
};

// Passed with named_string_count to the Program base constructor, these 17 names label the named
// strings @init and the editor write into. If the count were larger than the list, aggregate
// initialisation would fill the remaining entries with null pointers.
const char* const named_string_names[Kaltrop_Program::named_string_count] = {
    "kl_ver",    "ub_folder", "name_byte", "pt_tail", "pt_char", "pt_byte",    "pt_measure", "pt_visible", "name_edit",
    "name_show", "kv",        "fv",        "pname",   "pm_label", "name_label", "pm_label2", "zk_l",
};

// Id -1, an empty name, no data and size 0. init_embedded_files points embedded_files here with a
// count of 0, so the pointer is never null even though no file is listed.
const EmbeddedFile embedded_placeholder = {-1, "", nullptr, 0};

}  // namespace kaltrop
}  // namespace jsfx
