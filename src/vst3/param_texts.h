#pragma once
// Texts of the shell's own parameters, "Bypass" and "Edit state", and the
// normalized values hosts type for them. Every text fits a host's 128-character
// string, whatever value the host asks about.
#include <string>

namespace jsfx::vst3 {

// "On" at or above 0.5, else "Off" (NaN included).
std::string bypass_text(double normalized);
// The value with four decimals (0.0153 for undo point 1000), at most 127
// characters; NaN and infinities print as nan and inf.
std::string edit_state_text(double normalized);
// A typed normalized value: a decimal number (leading blanks allowed,
// trailing characters ignored) within 0..1. False, with `out` unchanged, for
// anything else, NaN and infinities included.
bool parse_normalized(const std::string& text, double& out);

}  // namespace jsfx::vst3
