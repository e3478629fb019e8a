#pragma once
// Sample-rate conversion of a decoded audio file: a direct 32-tap
// Hann-windowed sinc per output frame, normalised by the sum of its weights.
#include <cstdint>

#include "jsfx/audio_file.h"

namespace jsfx {

// Converts `file` to `target_rate` Hz and rewinds it. False (the file is left
// as it was) when the rate is already the target, the file has no samples,
// the rates are not positive or the result would exceed the sample cap.
bool resample(AudioFile& file, int32_t target_rate);

}  // namespace jsfx
