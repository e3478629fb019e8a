// The controller's side of the editor: making it at the size the last one
// had (or at the stored UI scale), and the UI scale and system scale that
// resize the open editor and the next one.
#include <cstring>

#include "vst3/controller.h"
#include "vst3/editor.h"

namespace jsfx::vst3 {

using namespace Steinberg;

IPlugView* PLUGIN_API Controller::createView(FIDString name) {
    try {
        if (!name || std::strcmp(name, Vst::ViewType::kEditor) != 0 || !shared) return nullptr;
        adopt_desktop_scale();
        const EditorSize size = opening_editor_size(scale_);
        auto* editor = new Editor(*this, size.width, size.height);
        open_editor = editor;
        return editor;
    } catch (...) {
        return nullptr;
    }
}

void Controller::set_ui_scale(double scale) {
    const EditorSize size = store_ui_scale(scale_, scale);
    if (open_editor) resize_editor(*open_editor, size.width, size.height);
    remember_editor_size(scale_, size);
}

void Controller::set_os_scale(double factor, Editor* asking) {
    const std::optional<OsScaleChange> change = change_os_scale(scale_, factor);
    if (!change) return;
    for (Editor* editor : {open_editor, asking == open_editor ? nullptr : asking})
        if (editor) editor->follow_os_scale(rescaled(editor->size(), *change));
}

void Controller::adopt_desktop_scale() {
    if (scale_.os_scale_known) return;
    set_os_scale(desktop_os_scale().value_or(min_os_scale), nullptr);
}

void Controller::serve_os_scale_resize() {
    if (!open_editor) return;
    if (const std::optional<EditorSize> size = open_editor->take_pending_resize())
        resize_editor(*open_editor, size->width, size->height);
}

}  // namespace jsfx::vst3
