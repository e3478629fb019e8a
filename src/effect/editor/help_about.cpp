// The footer with its "?" button and help line, and the About box.
#include "effect/kaltrop_program.h"

namespace jsfx {

double Kaltrop_Program::about_input() { return 0; }

double Kaltrop_Program::footer_draw() { return 0; }

double Kaltrop_Program::help_tip() { return tip = 0; }

double Kaltrop_Program::about_draw() { return 0; }

}  // namespace jsfx
