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

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace jsfx::x11 {
class EditorWindow;
}

namespace jsfx::vst3 {

class Controller;
class FdWatch;
class View;

class Editor : public Steinberg::Vst::EditorView, public Steinberg::IPlugViewContentScaleSupport {
public:
    using tresult = Steinberg::tresult;

    // A closed editor of at least the minimum size.
    Editor(Controller& controller, int32_t width, int32_t height);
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

    //--- from IPlugViewContentScaleSupport: stored; sizes do not change with it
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

private:
    bool open(void* parent);
    void close();
    void on_window_events();

    Controller& controller_;
    int32_t min_width_;
    int32_t min_height_;
    double content_scale_ = 1.0;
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

}  // namespace jsfx::vst3
