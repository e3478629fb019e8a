/*
 * Serves the keyboard, menu, dropped-file and cursor built-ins from state held by the gfx context:
 * the set of held keys, a queue of typed characters, a window-state value and a list of dropped
 * file paths.
 */
#include "jsfx/gfx/builtins/input.h"

#include "jsfx/convert.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

constexpr double window_state_query = 65536;

}  // namespace

int32_t get_char(GfxContext& gfx, double c) {
    if (c >= 1) {
        // The query value 65536 returns the window state rather than a key's state.
        if (c == window_state_query) return gfx.window_state;
        // Other codes of 1 or more report whether that key is held, without consuming anything.
        return gfx.keys_down.count(saturate_to_int32(c)) ? 1 : 0;
    }
    // Codes below 1, and NaN, take the oldest typed character from the queue, or 0 when the queue
    // is empty.
    if (gfx.typed_chars.empty()) return 0;
    const int32_t code = gfx.typed_chars.front();
    gfx.typed_chars.pop_front();
    return code;
}

int32_t get_dropped_file(GfxContext& gfx, int32_t index, std::string* path) {
    // A negative index clears the list of dropped files and returns 0.
    if (index < 0) {
        gfx.dropped_files.clear();
        return 0;
    }
    if (static_cast<size_t>(index) >= gfx.dropped_files.size()) return 0;
    if (path) *path = gfx.dropped_files[static_cast<size_t>(index)];
    return 1;
}

double gfx_getchar(Program& p, int argc, double* const* args) {
    if (!p.gfx) return 0;
    return get_char(*p.gfx, argc >= 1 ? *args[0] : 0);
}

double gfx_showmenu(Program& p, int argc, double* const* args) {
    if (!p.gfx || argc < 1 || !p.gfx->menu_callback) return 0;
    const std::string* text = p.get_string(*args[0]);
    if (!text || text->empty()) return 0;
    // The menu opens at the pen position, with each coordinate saturated to int32.
    return p.gfx->menu_callback(text->c_str(), saturate_to_int32(p.gfx_x), saturate_to_int32(p.gfx_y));
}

double gfx_getdropfile(Program& p, int argc, double* const* args) {
    if (!p.gfx || argc < 1) return 0;
    const int32_t index = saturate_to_int32(*args[0]);
    // The destination is resolved (and a string slot made) only for a path to copy.
    const bool exists = index >= 0 && static_cast<size_t>(index) < p.gfx->dropped_files.size();
    std::string* path = exists && argc >= 2 ? p.get_writable_string(*args[1]) : nullptr;
    return get_dropped_file(*p.gfx, index, path);
}

double gfx_setcursor(Program& p, int argc, double* const* args) {
    // The cursor is set even without a gfx context.
    if (argc >= 1) p.cursor = saturate_to_int32(*args[0]);
    return 0;
}

}  // namespace jsfx
