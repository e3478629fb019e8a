#pragma once
// What the editor asks of the controller that made it, besides what its view
// asks: the edit controller the SDK's view base holds, the end of its
// gestures when the editor closes, the run loop it lends to the controller's
// timer, and the system scale the host gives through it. The controller
// implements it.
#include "pluginterfaces/gui/iplugview.h"
#include "vst3/view_host.h"

namespace Steinberg::Vst {
class EditController;
}

namespace jsfx::vst3 {

class Editor;

class EditorHost : public ViewHost {
public:
    virtual Steinberg::Vst::EditController* edit_controller() = 0;
    // The editor `editor` closes: open gestures and the group edit end.
    virtual void editor_closed(Editor* editor) = 0;
    // The run loop of the editor's plug frame while an editor is open (null
    // when it closes): the timer runs on it when the host offered none before.
    virtual void use_editor_run_loop(Steinberg::Linux::IRunLoop* run_loop) = 0;
    // The system scale becomes `factor` when usable. Sizes in pixels follow:
    // the remembered size and those of the open editor and of `asking` (the
    // editor the factor came through, when not null), at once while closed,
    // from the view's next frame while open.
    virtual void set_os_scale(double factor, Editor* asking) = 0;

protected:
    ~EditorHost() = default;
};

}  // namespace jsfx::vst3
