// Theme palettes and the drawing colour.
#include "effect/kaltrop_program.h"

namespace jsfx {

double Kaltrop_Program::apply_theme(double) { return 0; }
double Kaltrop_Program::set_color(double) { return 0; }
double Kaltrop_Program::set_color_alpha(double, double) { return 0; }

}  // namespace jsfx
