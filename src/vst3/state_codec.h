#pragma once
// The processor's state stream, shared by the processor's getState/setState
// and the controller's setComponentState. Little-endian, no padding:
//   "JSFXVST3", uint32 version (1), uint32 N, N x {int32 slider, float64 value},
//   uint32 L, L bytes of the program's serialized state, int32 bypass (optional).
#include <cstdint>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "vst3/shared.h"

namespace jsfx::vst3 {

inline constexpr char state_magic[8] = {'J', 'S', 'F', 'X', 'V', 'S', 'T', '3'};
inline constexpr uint32_t state_version = 1;
inline constexpr uint32_t max_state_values = 4096;
inline constexpr uint32_t max_state_blob = 67108864;

// True when the stream parsed. Refused: another magic, version 0, more than
// 4096 values, a non-finite slider value, a blob above 64 MiB, or a
// truncated value list or blob. A missing bypass field reads as off. On
// false the outputs may hold a partial result.
bool parse_state(Steinberg::IBStream* stream, std::vector<SliderValue>& values, std::string& blob, bool* bypass);

// Writes the whole stream; false when any write falls short.
bool write_state(Steinberg::IBStream* stream, const std::vector<SliderValue>& values, const std::string& blob,
                 bool bypass);

}  // namespace jsfx::vst3
