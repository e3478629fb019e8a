#pragma once
// MIDI buffers of a program: the block's input events and the events it sends.
#include <cstdint>
#include <vector>

#include "jsfx/midi_event.h"

namespace jsfx {

class Program;

// Starts a block: copies and stably sorts the input by offset, empties the output.
void set_midi_input(Program& program, const std::vector<MidiEvent>& events, int32_t block_length);

// midisend(offset, msg1, msg23) / midisend(offset, msg1, msg2, msg3).
double midisend(Program& program, int argc, double* const* args);
// midirecv(offset, msg1, msg23) / midirecv(offset, msg1, msg2, msg3): arguments receive the event.
double midirecv(Program& program, int argc, double* const* args);

}  // namespace jsfx
