#pragma once
// UTF-8 <-> UTF-16 conversion for the texts that cross the VST 3 interfaces
// (String128 and other TChar arrays). Malformed input never fails: invalid
// sequences and unpaired surrogates become U+FFFD.
#include <cstdint>
#include <string>

#include "pluginterfaces/vst/vsttypes.h"

namespace VST3::StringConvert {

std::u16string convert(const std::string& utf8);
std::string convert(const std::u16string& utf16);

// A zero-terminated TChar text; at most `max_characters` are read when given.
std::string convert(const Steinberg::Vst::TChar* text);
std::string convert(const Steinberg::Vst::TChar* text, uint32_t max_characters);

// Writes `utf8` into `out` (room for `max_characters` including the
// terminating zero), cutting it short when needed (never inside a surrogate
// pair). False when nothing can be written.
bool convert(const std::string& utf8, Steinberg::Vst::TChar* out, uint32_t max_characters);
bool convert(const std::string& utf8, Steinberg::Vst::String128 out);

}  // namespace VST3::StringConvert
