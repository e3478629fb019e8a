/*
 * Implements the Program base class: the memory block, the string tables built from a compiled
 * program's literal and named tables, lookup of built-in variables by name, and mapping of string
 * ids to texts. String ids fall into ranges. Ids below slot_count are slots, created by
 * get_writable_string on first write. Named and temp ids go through temp_or_named_string. Literal
 * ids resolve only for reading. The constructor calls checked_memory_size once for the mapping and
 * once for memory_size, so both agree.
 */
#include "jsfx/program.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "jsfx/convert.h"

namespace jsfx {
namespace {

// These are the six blanks that the C locale's isspace accepts.
bool is_scan_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads prefix, blanks, an optional sign and at least one digit; the value
// saturates far outside any table instead of overflowing.
bool scan_number_after(const char* text, const char* prefix, int64_t& value) {
    const size_t prefix_length = std::strlen(prefix);
    if (std::strncmp(text, prefix, prefix_length) != 0) return false;
    const char* p = text + prefix_length;
    while (is_scan_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // A digit must follow, so a bare "spl" or "slider-" names nothing rather than index 0.
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    // The cap is 2^40, so "spl99999999999999999999" stops at 1099511627776 instead of overflowing
    // int64_t, then fails the range check. "-5" yields -5, which the callers reject.
    for (; *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), INT64_C(1) << 40);
    value = negative ? -v : v;
    return true;
}

}  // namespace

double default_clock() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // The steady_clock epoch is arbitrary, so only differences between readings mean anything.
    return static_cast<double>(ns) / 1e9;
}

MemoryMapping::MemoryMapping(uint32_t doubles) : bytes_(static_cast<size_t>(doubles) * sizeof(double)) {
    // Anonymous pages read as zero until written, and MAP_NORESERVE keeps the default 8388608
    // doubles (64 MiB) from being committed up front.
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Throwing here makes the whole Program construction fail, so data_ is always a live mapping
    // in the destructor.
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<double*>(p);
}

MemoryMapping::~MemoryMapping() { munmap(data_, bytes_); }

uint32_t Program::checked_memory_size(uint32_t requested) {
    // A request of 0 or above 33554432 falls back to 8388608.
    return (requested >= 1 && requested <= max_memory_size) ? requested : default_memory_size;
}

// memory_mapping_ is declared before memory and memory_size, so memory reads an already built
// mapping.
Program::Program(const Literal* literal_table, int32_t literal_count, const char* const* named_names,
                 int32_t named_count, int32_t temp_count, uint32_t requested_memory_size)
    : clock(default_clock),
      memory_mapping_(checked_memory_size(requested_memory_size)),
      memory(memory_mapping_.data()),
      memory_size(checked_memory_size(requested_memory_size)) {
    literals.reserve(literal_count > 0 ? literal_count : 0);
    for (int32_t i = 0; i < literal_count; ++i)
        literals.emplace_back(literal_table[i].text, static_cast<size_t>(literal_table[i].length));
    for (int32_t i = 0; i < named_count; ++i) {
        named_strings.emplace_back();
        named_string_names.emplace_back(named_names[i]);
    }
    temp_strings.resize(temp_count > 0 ? temp_count : 0);
    // Slots start as null pointers and cost nothing until written.
    string_slots.resize(string_ids::slot_count);
    for (int w = 0; w < 4; ++w) {
        automate_mask[w].store(0);
        change_mask[w].store(0);
    }
}

Program::~Program() = default;

double* Program::find_variable(const char* name) {
    struct Builtin {
        const char* name;
        double Program::*member;
    };
    static constexpr Builtin builtins[] = {
        {"srate", &Program::srate},
        {"num_ch", &Program::num_ch},
        {"samplesblock", &Program::samplesblock},
        {"trigger", &Program::trigger},
        {"tempo", &Program::tempo},
        {"play_state", &Program::play_state},
        {"play_position", &Program::play_position},
        {"beat_position", &Program::beat_position},
        {"ts_num", &Program::ts_num},
        {"ts_denom", &Program::ts_denom},
        {"ext_noinit", &Program::ext_noinit},
        {"ext_nodenorm", &Program::ext_nodenorm},
        {"ext_midi_bus", &Program::ext_midi_bus},
        {"ext_tail_size", &Program::ext_tail_size},
        {"midi_bus", &Program::midi_bus},
        {"pdc_delay", &Program::pdc_delay},
        {"pdc_bot_ch", &Program::pdc_bot_ch},
        {"pdc_top_ch", &Program::pdc_top_ch},
        {"pdc_midi", &Program::pdc_midi},
        {"gfx_r", &Program::gfx_r},
        {"gfx_g", &Program::gfx_g},
        {"gfx_b", &Program::gfx_b},
        {"gfx_a", &Program::gfx_a},
        {"gfx_a2", &Program::gfx_a2},
        {"gfx_w", &Program::gfx_w},
        {"gfx_h", &Program::gfx_h},
        {"gfx_x", &Program::gfx_x},
        {"gfx_y", &Program::gfx_y},
        {"gfx_mode", &Program::gfx_mode},
        {"gfx_clear", &Program::gfx_clear},
        {"gfx_texth", &Program::gfx_texth},
        {"gfx_dest", &Program::gfx_dest},
        {"gfx_ext_retina", &Program::gfx_ext_retina},
        {"gfx_hq", &Program::gfx_hq},
        {"gfx_hq_keys", &Program::gfx_hq_keys},
        {"mouse_x", &Program::mouse_x},
        {"mouse_y", &Program::mouse_y},
        {"mouse_cap", &Program::mouse_cap},
        {"mouse_wheel", &Program::mouse_wheel},
        {"mouse_hwheel", &Program::mouse_hwheel},
    };
    // Exact names are checked before the spl/slider patterns.
    for (const Builtin& b : builtins)
        if (std::strcmp(name, b.name) == 0) return &(this->*b.member);

    // Same acceptance as scanning "spl%d" / "slider%d" with the C library:
    // blanks and a sign may follow the prefix and trailing characters are
    // ignored, so "spl007" and "spl5x" name channels too. Huge numbers are
    // simply out of range.
    int64_t n = 0;
    if (scan_number_after(name, "spl", n) && n >= 0 && n < spl_count) return &spl[n];
    // Slider n lives at slider[n - 1], so "slider0" and "slider257" return null.
    if (scan_number_after(name, "slider", n) && n >= 1 && n <= slider_count) return &slider[n - 1];
    return nullptr;
}

std::string* Program::temp_or_named_string(int32_t id) {
    // Ranges are tested from the highest base down, so an id of 190000 or more never lands in
    // named_strings.
    if (id >= string_ids::temp_base) {
        const size_t i = static_cast<size_t>(id - string_ids::temp_base);
        return i < temp_strings.size() ? &temp_strings[i] : nullptr;
    }
    if (id >= string_ids::named_base) {
        const size_t i = static_cast<size_t>(id - string_ids::named_base);
        return i < named_strings.size() ? &named_strings[i] : nullptr;
    }
    return nullptr;
}

const std::string* Program::get_string(double v) const {
    static const std::string empty;
    const int32_t id = to_string_id(v);
    if (id >= 0 && id < string_ids::slot_count) {
        const auto& slot = string_slots[static_cast<size_t>(id)];
        // A slot that was never written reads as one shared empty text, so reading never
        // allocates.
        return slot ? slot.get() : &empty;
    }
    // The const_cast only reaches a lookup. The caller still receives a const pointer.
    if (id >= string_ids::named_base) return const_cast<Program*>(this)->temp_or_named_string(id);
    // Ids from 10000 to 89999 are literals. Negative ids and ids 1024 to 9999 give null.
    if (id >= string_ids::literal_base) {
        const size_t i = static_cast<size_t>(id - string_ids::literal_base);
        return i < literals.size() ? &literals[i] : nullptr;
    }
    return nullptr;
}

std::string* Program::get_writable_string(double v) {
    const int32_t id = to_string_id(v);
    if (id >= 0 && id < string_ids::slot_count) {
        auto& slot = string_slots[static_cast<size_t>(id)];
        if (!slot) slot = std::make_unique<std::string>();
        return slot.get();
    }
    // Literal ids fall through to temp_or_named_string, which returns null for them, so literals
    // cannot be written.
    return temp_or_named_string(id);
}

// This writes every page of the block, so the whole mapping becomes resident.
void Program::clear_memory() { std::memset(memory, 0, static_cast<size_t>(memory_size) * sizeof(double)); }

int Program::slider_index_of(const double* address) const {
    // The scan compares addresses and returns the 1-based slider number, or 0 when the address is
    // not a slider.
    for (int n = 0; n < slider_count; ++n)
        if (address == &slider[n]) return n + 1;
    return 0;
}

}  // namespace jsfx
