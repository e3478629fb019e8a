/*
 * Implements the editor as an X11 embedded view. When the host attaches it, open creates a child
 * window inside the parent, a View that draws into it and takes its input, a watch on the window's
 * socket, and the View's timer on the host's run loop. Paint and resize events from the window,
 * and key and size calls from the host, all go to the View. close takes these down with the input
 * sink first and the window last, and stores the size for the next editor. A scale change from the
 * host goes through the controller. An open editor keeps its new size as a pending resize, which
 * the controller later asks the host frame for through resize_editor.
 */
#include "vst3/editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/x11/desktop_scale.h"
#include "platform/x11/editor_window.h"
#include "platform/x11/input_sink.h"
#include "sdk/timer.h"
#include "vst3/editor_fd_watch.h"
#include "vst3/editor_host.h"
#include "vst3/host_result.h"
#include "vst3/plugin_info.h"
#include "vst3/ui_scale.h"
#include "vst3/view.h"
#include "vst3/view_input.h"
#include "vst3/view_trace.h"

namespace jsfx::vst3 {

using namespace Steinberg;

namespace {

void trace_failure(const std::string& what) {
    // Failures are written to stderr only when JSFX_VIEW_TRACE is set in the environment, so they
    // stay silent otherwise.
    if (std::getenv("JSFX_VIEW_TRACE")) std::fprintf(stderr, "editor not opened: %s\n", what.c_str());
}

ViewRect editor_rect(int32_t width, int32_t height) { return ViewRect(0, 0, width, height); }

}  // namespace

Editor::Editor(EditorHost& controller, int32_t width, int32_t height)
    : EditorView(controller.edit_controller(), nullptr), controller_(controller) {
    set_minimum();
    // The starting size is raised to the minimum when smaller, so an editor never opens below it.
    rect = editor_rect(std::max(width, min_width_), std::max(height, min_height_));
}

void Editor::set_minimum() {
    // The minimum depends on the program descriptor and on the current system scale, so
    // follow_os_scale computes it again after every scale change.
    const EditorSize minimum = minimum_editor_size(*plugin_info().program_descriptor(), controller_.scale_state().os_scale);
    min_width_ = minimum.width;
    min_height_ = minimum.height;
}

Editor::~Editor() {
    close();
    // Released without being removed, or never opened: the controller must
    // not keep pointing here.
    controller_.editor_closed(this);
}

// This gives 0 while no window is open.
uint32_t Editor::window_id() const { return window_ ? window_->window_id() : 0; }

tresult PLUGIN_API Editor::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Editor::attached(void* parent, FIDString type) {
    try {
        // A second attach while the editor is already open is refused, rather than opening a
        // second window.
        if (!parent || isPlatformTypeSupported(type) != kResultTrue || is_open()) return kResultFalse;
        if (!open(parent)) return kResultFalse;
        return EditorView::attached(parent, type);
    } catch (...) {
        // close undoes whatever part of open had completed before the failure is reported to the
        // host.
        close();
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Editor::removed() {
    try {
        // An exception from close is swallowed, so the base's removed still runs.
        close();
    } catch (...) {
    }
    return EditorView::removed();
}

bool Editor::open(void* parent) {
    if (!plugFrame) {
        trace_failure("no plug frame");
        return false;
    }
    run_loop_ = query_run_loop(plugFrame);
    if (!run_loop_) {
        trace_failure("the plug frame offers no run loop");
        return false;
    }
    std::string error;
    // For the X11 embed platform type, the parent pointer carries the parent window's ID, and X11
    // window IDs fit in 32 bits.
    const auto parent_id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent));
    window_ = x11::EditorWindow::open(parent_id, rect.getWidth(), rect.getHeight(), error);
    if (!window_) {
        trace_failure(error);
        // run_loop_ is cleared so that a failed open leaves nothing set.
        run_loop_ = nullptr;
        return false;
    }
    view_ = std::make_unique<View>(controller_, rect.getWidth(), rect.getHeight());
    view_->set_platform(window_.get());
    // These handlers capture this, which is why close detaches the event sink before the View is
    // destroyed.
    window_->set_paint_handler([this] { view_->draw(); });
    window_->set_resize_handler([this](int32_t width, int32_t height) { view_->set_size(width, height); });
    window_->set_event_sink(x11::make_input_sink(*window_, make_view_input(*view_)));
    fd_watch_ = FdWatch::create(run_loop_, window_->fd(), [this] { on_window_events(); });
    // If the socket watch, the timer, or its attachment to the run loop fails, close tears down
    // what was already built.
    if (!fd_watch_ || !view_->timer() || !view_->timer()->attach(run_loop_)) {
        trace_failure("the run loop refused the window's socket or timer");
        close();
        return false;
    }
    // The controller gets the run loop only after every part has opened.
    controller_.use_editor_run_loop(run_loop_);
    return true;
}

void Editor::on_window_events() {
    const view_trace::WindowEvents trace;
    window_->process_events();
    // While the window is alive its events are simply processed. Only a dead window falls through
    // to the teardown below.
    if (window_->alive()) return;
    // The parent went away or the server did: stop drawing, and stop
    // watching a socket that would only report its end again and again.
    view_->set_platform(nullptr);
    fd_watch_.reset();
}

void Editor::close() {
    // Nothing is done here when no editor is open, so the destructor, removed and a failed attach
    // can all call this safely.
    if (!view_ && !window_) return;
    // size() returns a pending resize when there is one, so the stored size includes a scale
    // change the host has not applied yet.
    const EditorSize kept = size();
    pending_resize_.reset();
    remember_editor_size(controller_.scale_state(), kept);
    // The controller drops its pointer before the teardown, so it stops resizing or rescaling this
    // editor while its parts go away.
    controller_.editor_closed(this);
    fd_watch_.reset();
    controller_.use_editor_run_loop(nullptr);
    if (window_) window_->set_event_sink(nullptr);  // it drives the view
    view_.reset();  // stops its timer and saves the gmem block
    window_.reset();
    run_loop_ = nullptr;
}

tresult PLUGIN_API Editor::onSize(ViewRect* new_size) {
    try {
        // The base's onSize runs first and its result is returned. The View and the window follow
        // only when a size was given and the editor is open.
        const tresult result = EditorView::onSize(new_size);
        if (new_size && view_) {
            view_->set_size(new_size->getWidth(), new_size->getHeight());
            // window_ is set whenever view_ is, because open creates the window before the View
            // and close destroys the View first.
            window_->resize(new_size->getWidth(), new_size->getHeight());
        }
        return result;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Editor::canResize() { return kResultTrue; }

// Only sizes below the minimum are changed, by moving the right or bottom edge. Larger sizes and
// the left and top edges are kept as they are.
tresult PLUGIN_API Editor::checkSizeConstraint(ViewRect* r) {
    if (!r) return kInvalidArgument;
    if (r->getWidth() < min_width_) r->right = r->left + min_width_;
    if (r->getHeight() < min_height_) r->bottom = r->top + min_height_;
    return kResultOk;
}

tresult PLUGIN_API Editor::onKeyDown(char16 key, int16 key_code, int16 modifiers) {
    try {
        if (!view_) return kResultFalse;
        // A key the View consumes answers kResultTrue, which tells the host it was used.
        return forwarded_key(*view_, KeyAction::down, key, key_code, modifiers).consumed ? kResultTrue : kResultFalse;
    } catch (...) {
        return kResultFalse;
    }
}

tresult PLUGIN_API Editor::onKeyUp(char16 key, int16 key_code, int16 modifiers) {
    try {
        if (!view_) return kResultFalse;
        return forwarded_key(*view_, KeyAction::up, key, key_code, modifiers).consumed ? kResultTrue : kResultFalse;
    } catch (...) {
        return kResultFalse;
    }
}

tresult PLUGIN_API Editor::setContentScaleFactor(ScaleFactor factor) {
    try {
        content_scale_ = factor;
        // The controller rescales the open editor, and this editor as well when it is a different
        // one.
        controller_.set_os_scale(factor, this);
        return kResultOk;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

EditorSize Editor::size() const {
    // A pending size counts as the current one, so a second scale change is applied to the size
    // already asked for.
    return pending_resize_ ? *pending_resize_ : EditorSize{rect.getWidth(), rect.getHeight()};
}

void Editor::follow_os_scale(EditorSize wanted) {
    set_minimum();
    const EditorSize allowed{std::max(wanted.width, min_width_), std::max(wanted.height, min_height_)};
    // Never from inside the host's call: the view's next frame asks the host.
    if (is_open()) pending_resize_ = allowed;
    else rect = editor_rect(allowed.width, allowed.height);
}

std::optional<EditorSize> Editor::take_pending_resize() {
    // Taking the value clears it, so each pending resize is requested from the host only once.
    std::optional<EditorSize> size = pending_resize_;
    pending_resize_.reset();
    return size;
}

// The size is clamped to the minimum first. When the host frame is missing or refuses the resize,
// onSize applies the size to the editor directly.
void resize_editor(Editor& editor, int32_t width, int32_t height) {
    ViewRect wanted = editor_rect(std::max(editor.min_width(), width), std::max(editor.min_height(), height));
    IPlugFrame* frame = editor.plug_frame();
    if (frame && frame->resizeView(&editor, &wanted) == kResultOk) return;
    editor.onSize(&wanted);
}

// An empty result means the desktop reported no scale. adopt_desktop_scale then uses min_os_scale
// in its place.
std::optional<double> desktop_os_scale() { return x11::desktop_scale(); }

}  // namespace jsfx::vst3
