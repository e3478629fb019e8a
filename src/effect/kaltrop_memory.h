#pragma once
// Where the effect keeps its tables in the program's memory block: the first
// cell of each region. @init copies them into the script variables that
// name them; the editor's own scratch areas follow the tables.
namespace jsfx::kaltrop::memory {

// The two look-ahead delay lines, one after the other.
inline constexpr double delay_line_length = 1024;
inline constexpr double left_delay = 0;
inline constexpr double right_delay = left_delay + delay_line_length;
inline constexpr double delay_cells = 2 * delay_line_length;

// The hit display's wave rings: maxima and minima of the input and output.
inline constexpr double wave_ring_length = 8000;
inline constexpr double input_wave_max = 4096;
inline constexpr double input_wave_min = 12288;
inline constexpr double output_wave_max = 20480;
inline constexpr double output_wave_min = 28672;

// The hit list: the block each of the last hits started in, and the hit
// display's working tables (peaks, gaps, the chosen hits' starts and peaks).
inline constexpr double hit_count = 64;
inline constexpr double hit_starts = 36864;
inline constexpr double hit_peaks = 37000;
inline constexpr double hit_gaps = 37064;
inline constexpr double chosen_hit_starts = 37128;
inline constexpr double chosen_hit_peaks = 37192;

// The parameter table, indexed by parameter number.
inline constexpr double param_minimum = 37300;
inline constexpr double param_maximum = 37320;
inline constexpr double param_default = 37340;
inline constexpr double param_log = 37360;
inline constexpr double param_step = 37380;
inline constexpr double param_touched = 37400;

inline constexpr double knob_labels = 37420;
inline constexpr double factory_rows = 38400;
inline constexpr double factory_names = 38600;
inline constexpr double english_tips = 39000;
inline constexpr double russian_tips = 39200;
// Settings snapshots: A, B, then the user slots.
inline constexpr double snapshots = 40000;
inline constexpr double menu_user_slots = 41700;
// The editor's copies of a user slot (see slot_keep).
inline constexpr double dialog_slot_copy = 41800;
inline constexpr double delete_slot_copy = 41900;
inline constexpr double user_names = 7900000;

// The user bank's first cell in the shared gmem block.
inline constexpr double bank_gmem_start = 1000;

}  // namespace jsfx::kaltrop::memory
