// @gfx: the effect's editor.
#include "effect/kaltrop_program.h"

namespace jsfx {

// The editor section is not written yet: a frame draws nothing.
void Kaltrop_Program::on_gfx() {}

}  // namespace jsfx
