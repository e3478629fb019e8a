#pragma once
// Conversion between the host's note and controller events and the
// program's 3-byte MIDI messages.
#include <cstdint>

#include "jsfx/midi_event.h"
#include "pluginterfaces/vst/ivstevents.h"

namespace jsfx::vst3 {

// The MIDI message of a host event, at `offset` within the segment, bus 0.
// False for event types without a MIDI message (data, note expression,
// chord, scale, controller numbers above 131).
bool to_midi_event(const Steinberg::Vst::Event& event, int32_t offset, MidiEvent& out);

// The host event of a program message, at `sample_offset` within the block,
// bus 0. False for system messages and running-status bytes.
bool to_host_event(const MidiEvent& message, int32_t sample_offset, Steinberg::Vst::Event& out);

}  // namespace jsfx::vst3
