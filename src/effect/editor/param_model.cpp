// The editor's parameter model.
#include "effect/kaltrop_program.h"

namespace jsfx {

double Kaltrop_Program::param_from_norm(double, double) { return 0; }
double Kaltrop_Program::param_to_norm(double, double) { return 0; }
double Kaltrop_Program::param_quantize(double, double) { return 0; }
double Kaltrop_Program::widget_param(double) { return 0; }
double Kaltrop_Program::knob_param(double) { return 0; }
double Kaltrop_Program::param_set(double, double) { return 0; }
double Kaltrop_Program::param_reset(double) { return 0; }
double Kaltrop_Program::param_automate(double, double) { return 0; }
double Kaltrop_Program::drag_begin(double) { return 0; }
double Kaltrop_Program::knob_value_text(double, double) { return 0; }
double Kaltrop_Program::param_value(double) { return 0; }

}  // namespace jsfx
