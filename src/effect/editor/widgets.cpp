// The editor's drawing functions.
#include "effect/kaltrop_program.h"

namespace jsfx {

double Kaltrop_Program::fill_rrect(double, double, double, double, double) { return 0; }
double Kaltrop_Program::draw_text_centered(double, double, double, double, double) { return 0; }
double Kaltrop_Program::pill_hit(double, double) { return 0; }
double Kaltrop_Program::draw_key(double, double, double, double) { return 0; }
double Kaltrop_Program::draw_menu_row(double, double, double, double, double, double, double) { return 0; }
double Kaltrop_Program::fader_y(double) { return 0; }
double Kaltrop_Program::draw_fader(double, double, double, double) { return 0; }
double Kaltrop_Program::draw_knob(double, double, double, double) { return 0; }

}  // namespace jsfx
