// The single-line UTF-8 text field.
#include "effect/kaltrop_program.h"

namespace jsfx {

double Kaltrop_Program::field_key(double, double, double) { return 0; }
double Kaltrop_Program::field_insert(double, double, double) { return 0; }
double Kaltrop_Program::field_delete(double, double, double) { return 0; }
double Kaltrop_Program::caret_left(double, double) { return 0; }
double Kaltrop_Program::caret_right(double, double) { return 0; }
double Kaltrop_Program::field_end(double) { return 0; }
double Kaltrop_Program::text_width(double, double, double) { return 0; }
double Kaltrop_Program::field_caret(double, double) { return 0; }
double Kaltrop_Program::draw_field(double, double, double, double, double, double, double, double, double) { return 0; }

}  // namespace jsfx
