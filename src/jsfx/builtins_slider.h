#pragma once
// Script built-ins that reach slider and sample variables by number and tell
// the shell which sliders the script moved.
namespace jsfx {

class Program;

// slider(i): slider variable i (1..256), else the program's scratch value.
double* slider(Program& program, double* index);
// spl(i): sample variable i (0..63), else the program's scratch value.
double* spl(Program& program, double* index);
// slider_automate(x): marks a slider variable (or, for a value, a mask of
// sliders 1..64) in both the automation and the change mask. Returns 0.
double slider_automate(Program& program, int argc, double* const* args);
// sliderchange(x): a value in (-2, -1] asks for an undo point; otherwise
// marks the slider (or mask) in the change mask only. Returns 0.
double sliderchange(Program& program, double* x);

}  // namespace jsfx
