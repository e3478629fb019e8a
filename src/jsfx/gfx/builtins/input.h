#pragma once
// Input built-ins of @gfx: what the view collected from the user (typed
// characters, held keys, dropped files), its pop-up menu, and the mouse
// cursor the script asks for. The view fills the context's queues through
// GfxContext::push_char and set_key_down and replaces dropped_files on each
// drop; everything runs on the editor's thread.
#include <cstdint>
#include <string>

namespace jsfx {

class GfxContext;
class Program;

// ([c]): with c at least 1, whether key c (truncated) is held, or for
// c = 65536 the window state; otherwise the oldest typed character, taken
// from the queue (0 when it is empty). 0 without a context.
double gfx_getchar(Program& p, int argc, double* const* args);
// (str): shows the menu described by the string at the pen and returns the
// chosen item (from 1), or 0 when nothing was chosen, the text is empty or
// no view shows menus.
double gfx_showmenu(Program& p, int argc, double* const* args);
// (idx [, str]): 1 when dropped file idx exists (copying its path into str
// when that names a writable string), else 0; a negative idx forgets the
// dropped files.
double gfx_getdropfile(Program& p, int argc, double* const* args);
// (id): stores the cursor id the view shows over the editor. Needs no
// context; returns 0.
double gfx_setcursor(Program& p, int argc, double* const* args);

// The context's side of gfx_getchar and gfx_getdropfile.
int32_t get_char(GfxContext& gfx, double c);
int32_t get_dropped_file(GfxContext& gfx, int32_t index, std::string* path);

}  // namespace jsfx
