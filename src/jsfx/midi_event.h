#pragma once
#include <cstdint>

namespace jsfx {

// One MIDI message at a sample offset within a block; the processor fills
// and reads these 8-byte records directly.
struct MidiEvent {
    int32_t offset = 0;
    uint8_t msg1 = 0;
    uint8_t msg2 = 0;
    uint8_t msg3 = 0;
    uint8_t bus = 0;
};
static_assert(sizeof(MidiEvent) == 8);

}  // namespace jsfx
