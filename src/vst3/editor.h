#pragma once
// The plug-in view the host embeds: on Linux a child window of the host's
// parent window ("X11EmbedWindowID" only), showing one View. It is
// resizable down to half the program's design size; the controller
// remembers its size from one opening to the next. The window's events and
// the view's frame timer run on the run loop that the host's plug frame
// offers. Whatever fails on the window side fails the attach or leaves the
// view drawing nothing; nothing reaches the host as an exception.
#include <cstdint>
#include <memory>
#include <optional>

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vst3/ui_scale.h"

namespace jsfx::x11 {
class EditorWindow;
}

namespace jsfx::vst3 {

class EditorHost;
class FdWatch;
class View;

class Editor : public Steinberg::Vst::EditorView, public Steinberg::IPlugViewContentScaleSupport {
public:
    using tresult = Steinberg::tresult;

    // A closed editor of at least the minimum size.
    Editor(EditorHost& controller, int32_t width, int32_t height);
    ~Editor() override;

    //--- from IPlugView
    tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onSize(Steinberg::ViewRect* new_size) override;
    tresult PLUGIN_API canResize() override;
    tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
    // Keys a host forwards instead of letting the window have them: kResultTrue
    // when the program took the key.
    tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 key_code, Steinberg::int16 modifiers) override;
    tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 key_code, Steinberg::int16 modifiers) override;

    //--- from IPlugViewContentScaleSupport: the host's factor becomes the
    //--- system scale (set_os_scale); the window's pixels stay the screen's.
    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    OBJ_METHODS(Editor, EditorView)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::IPlugViewContentScaleSupport)
    END_DEFINE_INTERFACES(EditorView)
    REFCOUNT_METHODS(EditorView)

    bool is_open() const { return view_ != nullptr; }
    View* view() const { return view_.get(); }
    // The editor's own X window, 0 while closed.
    uint32_t window_id() const;
    Steinberg::IPlugFrame* plug_frame() const { return plugFrame; }
    double content_scale() const { return content_scale_; }
    int32_t min_width() const { return min_width_; }
    int32_t min_height() const { return min_height_; }
    // The size in pixels: the one waiting for the next frame, else the current one.
    EditorSize size() const;

    // The system scale changed and `size` is made for it: the minimum
    // follows the controller's system scale; a closed editor takes the size at
    // once, an open one keeps it for the view's next frame.
    void follow_os_scale(EditorSize size);
    // The size left by follow_os_scale while open, once.
    std::optional<EditorSize> take_pending_resize();

private:
    bool open(void* parent);
    void close();
    void on_window_events();
    void set_minimum();

    EditorHost& controller_;
    int32_t min_width_;
    int32_t min_height_;
    double content_scale_ = 1.0;
    std::optional<EditorSize> pending_resize_;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> run_loop_;
    // Destroyed in reverse: the window's watch, then the view, then the window.
    std::unique_ptr<x11::EditorWindow> window_;
    std::unique_ptr<View> view_;
    std::unique_ptr<FdWatch> fd_watch_;
};

// Asks the host to resize `editor` to width by height (at least the
// minimum); when the host has no plug frame or refuses, the editor resizes
// itself.
void resize_editor(Editor& editor, int32_t width, int32_t height);

// The desktop's scale as the X server gives it (Xft.dpi), none when unknown:
// the system scale before any host gives a factor.
std::optional<double> desktop_os_scale();

}  // namespace jsfx::vst3
