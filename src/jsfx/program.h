#pragma once
// Base class of a compiled JSFX program: everything the language gives a
// script besides its own variables.
//
// Built-ins called by compiled sections take the program and one pointer per
// argument (so they can also write their arguments); built-ins with optional
// or repeated arguments take the program, the argument count and an array of
// such pointers. A built-in returns a double, or a pointer to a double the
// script may read or assign.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jsfx/midi_event.h"

namespace jsfx {

class GfxContext;
class GMem;
class AudioFile;

// One read-only literal string of a compiled program.
struct Literal {
    const char* text;
    int32_t length;
};

// One file compiled into a program.
struct EmbeddedFile {
    int32_t file_id;
    const char* file_name;
    const unsigned char* file_data;
    int64_t file_size;
};

// String id ranges (after `to_string_id`).
namespace string_ids {
inline constexpr int32_t slot_count = 1024;
inline constexpr int32_t literal_base = 10000;
inline constexpr int32_t named_base = 90000;
inline constexpr int32_t temp_base = 190000;
}  // namespace string_ids

inline constexpr int spl_count = 64;
inline constexpr int slider_count = 256;
inline constexpr uint32_t default_memory_size = 8388608;
inline constexpr uint32_t max_memory_size = 33554432;

// Monotonic clock in seconds.
double default_clock();

// The memory block: one anonymous private mapping, pages cost nothing until touched.
class MemoryMapping {
public:
    explicit MemoryMapping(uint32_t doubles);  // throws std::bad_alloc
    ~MemoryMapping();
    MemoryMapping(const MemoryMapping&) = delete;
    MemoryMapping& operator=(const MemoryMapping&) = delete;
    double* data() const { return data_; }

private:
    double* data_;
    size_t bytes_;
};

class Program {
public:
    using VariableCallback = int (*)(const char* name, double* address, void* user);

    Program(const Literal* literal_table, int32_t literal_count, const char* const* named_names,
            int32_t named_count, int32_t temp_count, uint32_t requested_memory_size);
    virtual ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    virtual void on_init() = 0;
    virtual void on_slider() = 0;
    virtual void on_block() = 0;
    virtual void on_sample() = 0;
    virtual void on_gfx() = 0;
    virtual void on_serialize() = 0;
    virtual void clear_variables() = 0;
    // Built-in variables, "spl%d" and "slider%d"; derived classes look up
    // their own variables first.
    virtual double* find_variable(const char* name);
    virtual void enum_variables(VariableCallback callback, void* user) = 0;

    // The text a string id names, or null. Never-written slots read as one
    // shared empty text.
    const std::string* get_string(double id) const;
    // The text a string id names for writing (slots are created on first
    // use), or null; literals are read-only.
    std::string* get_writable_string(double id);

    void clear_memory();
    // Slider number 1..256 whose variable is at `address`, else 0.
    int slider_index_of(const double* address) const;

    // Slider variable n (1..256).
    double& slider_var(int n) { return slider[n - 1]; }

    int32_t cursor = 0;
    double spl[spl_count] = {};
    double slider[slider_count] = {};  // slider[n - 1] is slider n

    double srate = 0;
    double num_ch = 0;
    double samplesblock = 0;
    double trigger = 0;
    double tempo = 120;
    double play_state = 1;
    double play_position = 0;
    double beat_position = 0;
    double ts_num = 4;
    double ts_denom = 4;
    double ext_noinit = 0;
    double ext_nodenorm = 0;
    double ext_midi_bus = 0;
    double midi_bus = 0;
    double ext_tail_size = 0;
    double pdc_delay = 0;
    double pdc_bot_ch = 0;
    double pdc_top_ch = 0;
    double pdc_midi = 0;
    double gfx_r = 0;
    double gfx_g = 0;
    double gfx_b = 0;
    double gfx_a = 0;
    double gfx_a2 = 0;
    double gfx_w = 0;
    double gfx_h = 0;
    double gfx_x = 0;
    double gfx_y = 0;
    double gfx_mode = 0;
    double gfx_clear = 0;
    double gfx_texth = 0;
    double gfx_dest = 0;
    double gfx_ext_retina = 0;
    double gfx_hq = 0;
    double gfx_hq_keys = 0;
    double mouse_x = 0;
    double mouse_y = 0;
    double mouse_cap = 0;
    double mouse_wheel = 0;
    double mouse_hwheel = 0;

    bool serialize_writing = false;
    std::string* serialize_stream = nullptr;
    uint64_t serialize_pos = 0;
    GfxContext* gfx = nullptr;
    std::function<double()> clock;
    std::atomic<uint64_t> automate_mask[4];
    std::atomic<uint64_t> change_mask[4];
    std::atomic<uint8_t> undo_point{0};
    std::vector<std::shared_ptr<AudioFile>> audio_files;
    const EmbeddedFile* embedded_files = nullptr;
    int32_t embedded_count = 0;
    std::vector<MidiEvent> midi_in;
    std::vector<MidiEvent> midi_out;
    uint64_t midi_in_pos = 0;
    int32_t block_length = 0;

private:
    static uint32_t checked_memory_size(uint32_t requested);
    std::string* temp_or_named_string(int32_t id);
    MemoryMapping memory_mapping_;

public:
    double* memory;
    uint32_t memory_size;
    double scratch = 0;
    std::shared_ptr<GMem> gmem_block;
    std::string gmem_name;
    std::vector<std::string> literals;
    std::vector<std::unique_ptr<std::string>> string_slots;
    std::vector<std::string> named_strings;
    std::vector<std::string> temp_strings;
    std::vector<std::string> named_string_names;
};

}  // namespace jsfx
