// The view's side of the window's input: the mapping of view_input.h applied
// to a View's fields, with the view's input trace.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "jsfx/program.h"
#include "vst3/shared.h"
#include "vst3/view.h"
#include "vst3/view_host.h"
#include "vst3/view_input.h"

namespace jsfx::vst3 {

namespace {

// Event type numbers in the key trace.
constexpr int trace_key_up = 9;
constexpr int trace_key_down = 10;

// JSFX_VIEW_TRACE set (any value), read once per process.
bool input_trace() {
    // Reads the same variable as view_trace::enabled, so one setting turns on both these input
    // lines and the time figures.
    static const bool on = std::getenv("JSFX_VIEW_TRACE") != nullptr;
    return on;
}

// A view with no shared state yields nullptr, and each caller below passes that null on or tests
// for it.
Program* program_of(View& view) { return view.shared() ? &view.shared()->program() : nullptr; }

KeyResult traced_key(View& view, const KeyEvent& event) {
    // The key is handled before anything is printed, so the trace shows the code the handling
    // returned; a key going down prints "key <code> type 10".
    const KeyResult result = key_event(view.input, program_of(view), event);
    if (input_trace()) {
        std::fprintf(stderr, "key %d type %d\n", result.code,
                     event.action == KeyAction::down ? trace_key_down : trace_key_up);
    }
    return result;
}

// Holds the View by reference, so it must not outlive the view it was made for; each override
// hands the call to the free functions of view_input.h acting on view_.input.
class ViewInput final : public ViewInputHandler {
public:
    explicit ViewInput(View& view) : view_(view) {}

    void mouse_down(double x, double y, MouseButton button) override {
        vst3::mouse_down(view_.input, x, y, button);
        // Prints the pointer position stored in view_.input after the press was applied, not the
        // raw x and y.
        if (input_trace()) std::fprintf(stderr, "mouse down %g %g\n", view_.input.pointer_x, view_.input.pointer_y);
    }

    void mouse_up(double x, double y, MouseButton button) override {
        vst3::mouse_up(view_.input, x, y, button);
        if (input_trace()) std::fprintf(stderr, "mouse up %g %g\n", view_.input.pointer_x, view_.input.pointer_y);
    }

    void mouse_move(double x, double y) override {
        vst3::mouse_move(view_.input, x, y);
        // No path source: the guard only keeps the request as the rule says.
        take_drag_out_request(view_.input, program_of(view_), DragOutSource::none);
    }

    void mouse_exit() override { vst3::mouse_exit(view_.input); }
    void mouse_cancel() override { vst3::mouse_cancel(view_.input); }

    void mouse_wheel(double x, double y, double notches) override {
        // Wheel input from the window always takes the normal direction.
        vst3::mouse_wheel(view_.input, x, y, notches, WheelDirection::normal);
    }

    KeyResult key(const KeyEvent& event) override { return traced_key(view_, event); }

    bool drop(std::vector<std::string> paths, double x, double y) override {
        // The first drop opens one edit snapshot and sets interaction_open, so later drops do not
        // open another; the flag stays set even when the drop below is refused.
        if (!view_.interaction_open) {
            view_.controller().begin_edit_snapshot();
            view_.interaction_open = true;
        }
        // No tick follows a refused drop; an accepted drop ticks at once, so the view runs its
        // frame on the dropped files right away.
        if (!view_.shared() || !drop_files(view_.input, view_.shared()->gfx, x, y, std::move(paths))) return false;
        view_.tick();
        return true;
    }

    CursorShape cursor() const override {
        const Program* program = program_of(view_);
        // Without a program the cursor falls back to the arrow.
        return program ? cursor_shape(program->cursor) : CursorShape::arrow;
    }

private:
    View& view_;
};

}  // namespace

std::unique_ptr<ViewInputHandler> make_view_input(View& view) { return std::make_unique<ViewInput>(view); }

KeyResult forwarded_key(View& view, KeyAction action, char16_t character, int16_t virtual_key, int16_t modifiers) {
    KeyEvent event;
    event.action = action;
    event.key = virtual_key_from_code(virtual_key);
    event.character = character;
    // Only the shift bit is taken from the forwarded modifiers; any other bits are ignored.
    event.shift = (modifiers & forwarded_shift) != 0;
    return traced_key(view, event);
}

}  // namespace jsfx::vst3
