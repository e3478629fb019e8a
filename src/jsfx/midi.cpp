/*
 * Moves MIDI events between the host's per-block event lists and a program's midisend and midirecv
 * calls. set_midi_input must run first in each block: it takes the incoming events sorted by
 * offset, empties the output list, rewinds the read position and records the block length.
 * midisend clamps its offsets to that length. midirecv hands out events of the program's current
 * bus in offset order from the read position, and midisend appends events tagged with that bus.
 */
#include "jsfx/midi.h"

#include <cmath>

#include "jsfx/program.h"

namespace jsfx {
namespace {

// Stable and in place: hosts deliver events almost sorted, so an insertion
// sort is linear in practice and never allocates on the audio thread.
void sort_by_offset(std::vector<MidiEvent>& events) {
    for (size_t i = 1; i < events.size(); ++i) {
        const MidiEvent e = events[i];
        size_t j = i;
        // The strict comparison leaves events with equal offsets in their arrival order.
        while (j > 0 && events[j - 1].offset > e.offset) {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = e;
    }
}

// A biased argument as an integer: NaN 0, at or above 2^31 - 1 `high`, at or
// below -2^31 `low`, else the truncation.
int64_t convert(double v, int64_t low, int64_t high) {
    // The small bias lets a value just under an integer, such as 2.99999, truncate to 3; other
    // values truncate toward zero.
    const double s = v + 0.0001;
    if (std::isnan(s)) return 0;
    if (s >= 2147483647.0) return high;
    if (s <= -2147483648.0) return low;
    return static_cast<int64_t>(s);
}

uint8_t low_byte(double v) { return static_cast<uint8_t>(convert(v, 0, 255) & 0xff); }

}  // namespace

void set_midi_input(Program& program, const std::vector<MidiEvent>& events, int32_t block_length) {
    // When the caller passes the program's own list, the copy is skipped and the list is only
    // sorted.
    if (&events != &program.midi_in) program.midi_in = events;
    sort_by_offset(program.midi_in);
    program.midi_out.clear();
    program.midi_in_pos = 0;
    program.block_length = block_length;
}

double midisend(Program& program, int argc, double* const* args) {
    if (argc != 3 && argc != 4) return 0;
    MidiEvent e;
    int64_t offset = convert(*args[0], 0, 2147483647);
    if (offset < 0) offset = 0;
    // Offsets are kept inside the block: with length 64, offset 100 becomes 63. A length of 0
    // applies only the lower bound.
    if (program.block_length > 0 && offset > program.block_length - 1) offset = program.block_length - 1;
    e.offset = static_cast<int32_t>(offset);
    e.msg1 = low_byte(*args[1]);
    if (argc == 3) {
        // The three-argument form packs both data bytes into one word: 16484 gives msg2 100 (low
        // byte) and msg3 64 (high byte).
        const uint16_t word = static_cast<uint16_t>(convert(*args[2], 0, 65535) & 0xffff);
        e.msg2 = static_cast<uint8_t>(word & 0xff);
        e.msg3 = static_cast<uint8_t>(word >> 8);
    } else {
        e.msg2 = low_byte(*args[2]);
        e.msg3 = low_byte(*args[3]);
    }
    int64_t bus = convert(program.midi_bus, 0, 255);
    if (bus < 0) bus = 0;
    e.bus = static_cast<uint8_t>(bus & 0xff);
    program.midi_out.push_back(e);
    return e.msg1;
}

double midirecv(Program& program, int argc, double* const* args) {
    if (argc != 3 && argc != 4) return 0;
    int64_t bus = convert(program.midi_bus, 0, 2147483647);
    if (bus < 0) bus = 0;
    const auto& events = program.midi_in;
    for (size_t i = program.midi_in_pos; i < events.size(); ++i) {
        const MidiEvent& e = events[i];
        // Events on other buses are passed over for good, since the read position moves past them
        // once a later match is found or the list ends.
        if (e.bus != bus) continue;
        program.midi_in_pos = i + 1;
        *args[0] = e.offset;
        *args[1] = e.msg1;
        if (argc == 3) {
            *args[2] = e.msg2 + 256.0 * e.msg3;
        } else {
            *args[2] = e.msg2;
            *args[3] = e.msg3;
        }
        return 1;
    }
    program.midi_in_pos = events.size();
    return 0;
}

}  // namespace jsfx
