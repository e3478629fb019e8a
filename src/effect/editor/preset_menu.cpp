// The preset menu, the save menu and the delete confirmation: overlays drawn
// inside the editor and opened from its header bar.
#include "effect/kaltrop_program.h"

namespace jsfx {

double Kaltrop_Program::preset_menu_input() { return 0; }

double Kaltrop_Program::preset_menu_draw() { return 0; }

}  // namespace jsfx
