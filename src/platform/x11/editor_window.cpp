/*
 * Builds an editor window in three steps, connection, then child window, then image presenter, and
 * routes the X events read from that connection. dispatch() drains the events: it folds each
 * series of Expose events into a single repaint, lets the Window take the structural events, and
 * passes everything else to the sink. A size change, whether from the server or from resize(),
 * reaches the resize handler once, with the final size, after the events are handled. The
 * ViewPlatform calls forward to the presenter or the sink, with zero answers when no sink is set.
 */
#include "platform/x11/editor_window.h"

#include <cstdlib>

#include "platform/x11/connection.h"
#include "platform/x11/event_sink.h"
#include "platform/x11/image_presenter.h"
#include "platform/x11/window.h"

namespace jsfx::x11 {

namespace {

// A transport other than MIT-SHM can be forced for tests and for servers
// whose shared memory misbehaves: JSFX_X11_NO_SHM set to anything.
ImagePresenter::Transport chosen_transport() {
    // Only the variable's presence matters, so even an empty value forces plain.
    return std::getenv("JSFX_X11_NO_SHM") ? ImagePresenter::Transport::plain : ImagePresenter::Transport::shared_memory;
}

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::open(uint32_t parent, int32_t width, int32_t height, std::string& error) {
    // When a step fails, the partly built window is destroyed on return; its destructor then
    // resets members that may still be null.
    std::unique_ptr<EditorWindow> editor_window(new EditorWindow());
    editor_window->connection_ = Connection::open(error);
    if (!editor_window->connection_) return nullptr;
    editor_window->window_ = Window::create(*editor_window->connection_, parent, width, height, error);
    if (!editor_window->window_) return nullptr;
    editor_window->presenter_ = std::make_unique<ImagePresenter>(*editor_window->window_, chosen_transport());
    return editor_window;
}

EditorWindow::~EditorWindow() {
    // The input side may still hold X objects of the window: it goes first,
    // the connection last.
    sink_.reset();
    // The presenter holds a reference to the window and frees its GC over the connection, so it
    // goes before the window; connection_, declared first, is destroyed after all of them.
    presenter_.reset();
    window_.reset();
}

int EditorWindow::fd() const { return connection_->fd(); }

bool EditorWindow::alive() const { return !window_->gone(); }

uint32_t EditorWindow::window_id() const { return window_->id(); }

int32_t EditorWindow::width() const { return window_->width(); }

int32_t EditorWindow::height() const { return window_->height(); }

bool EditorWindow::uses_shared_memory() const { return presenter_->uses_shared_memory(); }

void EditorWindow::set_event_sink(std::unique_ptr<EventSink> sink) { sink_ = std::move(sink); }

void EditorWindow::process_events() { dispatch(EventSource::socket); }

// Without a system call: anything new on the socket wakes the host's loop.
void EditorWindow::handle_queued_events() { dispatch(EventSource::queue_only); }

void EditorWindow::dispatch(EventSource source) {
    // Once the connection is broken, no events are read and no handlers run.
    if (connection_->broken()) return;
    xcb_connection_t* c = connection_->get();
    const auto next = [&] {
        return source == EventSource::socket ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c);
    };
    bool exposed = false;
    const int32_t old_width = window_->width(), old_height = window_->height();
    while (xcb_generic_event_t* event = next()) {
        // The top bit marks events sent through SendEvent; masking it off gives the core type
        // either way.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_EXPOSE) {
            // count tells how many Expose events still follow, so only the last one of a series
            // asks for a paint.
            exposed = exposed || reinterpret_cast<const xcb_expose_event_t*>(event)->count == 0;
        } else if (!window_->take_structural_event(*event) && sink_) {
            sink_->handle_event(*event);
        }
        // Every event is freed here, so the sink must not keep a reference to one after
        // handle_event returns.
        std::free(event);
    }
    // A window that went away during the batch gets neither a resize call nor a paint.
    if (!alive()) return;
    // The size is compared with the size at the start of the batch, so several configure events
    // give one call with the final size.
    if ((window_->width() != old_width || window_->height() != old_height) && resize_handler_)
        resize_handler_(window_->width(), window_->height());
    if (exposed) {
        // A paint handler replaces the plain resend of the kept image.
        if (paint_handler_) paint_handler_();
        else presenter_->repaint();
    }
}

void EditorWindow::resize(int32_t width, int32_t height) {
    const int32_t old_width = window_->width(), old_height = window_->height();
    window_->resize(width, height);
    // The handler runs only when Window::resize actually changed the size.
    if ((window_->width() != old_width || window_->height() != old_height) && resize_handler_)
        resize_handler_(window_->width(), window_->height());
}

void EditorWindow::present(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span, bool changed) {
    presenter_->show(pixels, width, height, row_span, changed);
}

void EditorWindow::present_rows(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span,
                                std::span<const platform::RowBand> changed) {
    presenter_->show_rows(pixels, width, height, row_span, changed);
}

void EditorWindow::present_black() { presenter_->show_black(); }

// Without a sink, the modifier bits and the menu result are both 0.
int32_t EditorWindow::modifier_bits() const { return sink_ ? sink_->modifier_bits() : 0; }

int32_t EditorWindow::show_menu(const char* text, double x, double y) {
    return sink_ ? sink_->show_menu(text, x, y) : 0;
}

}  // namespace jsfx::x11
