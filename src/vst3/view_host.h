#pragma once
// What the editor's view asks of the controller that made it: the program's
// shared state, the UI-scale state the frame reads and the script's requests
// change, the undo points that frame an interaction, and the pushes of the
// program's slider changes to the host. The controller implements it; the
// view knows nothing else of the controller.
#include <memory>

#include "vst3/ui_scale.h"

namespace jsfx::vst3 {

class Shared;

class ViewHost {
public:
    // Null until the controller is paired with the processor.
    virtual std::shared_ptr<Shared> shared_state() const = 0;
    virtual UiScaleState& scale_state() = 0;

    // Pushes the program's slider changes to the host: during an editor
    // interaction as edit gestures, otherwise by updating the parameters and
    // asking the host to re-read them.
    virtual void sync_to_host(bool interactive) = 0;

    // The edit history's steps as the view drives them, with what the host
    // hears of them. Each does nothing before the controller is paired.
    // An interaction starts: the current undo point is refreshed.
    virtual void begin_edit_snapshot() = 0;
    // An interaction ends: a new undo point is stored and reported to the
    // host as an edit of "Edit state", unless nothing changed.
    virtual void commit_edit_snapshot() = 0;
    // Applies the undo point the host asked for (through "Edit state"), if
    // any, and brings the parameters in line with it.
    virtual void apply_requested_snapshot() = 0;

    // The user chose scale `scale`: stored in the state and the file, the
    // open editor resized, and the next editor opens at that size.
    virtual void set_ui_scale(double scale) = 0;
    // Asks for the resize that a changed system scale left for the open editor.
    virtual void serve_os_scale_resize() = 0;

protected:
    ~ViewHost() = default;
};

}  // namespace jsfx::vst3
