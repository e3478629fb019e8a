#pragma once
// Small script helpers the editor's files share.
#include "effect/editor/script_call.h"
#include "effect/script_ops.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/text.h"

namespace jsfx::editor {

inline double select_font(Program& p, double slot) { return script::call(gfx_setfont, p, slot); }

inline void line(Program& p, double x1, double y1, double x2, double y2, double aa = 1) {
    gfx_line_values(p, x1, y1, x2, y2, aa);
}

// The text of a {English, Russian} pair for help language `lang`.
inline double texts(const double (&pair)[2], double lang) { return script::truth(lang) ? pair[1] : pair[0]; }

// Whether (px, py) lies in the box, its right and bottom edges excluded.
inline bool inside(double px, double py, double x, double y, double w, double h) {
    return x <= px && px < x + w && y <= py && py < y + h;
}

inline double sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace jsfx::editor
