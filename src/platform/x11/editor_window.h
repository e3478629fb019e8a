#pragma once
// The editor's window as the shell sees it, free of X11 types: opened as a
// child of the host's parent window on a connection of its own, it shows
// the view's picture, hands its input events to an event sink, and is
// driven from the host's run loop (its socket through process_events).
// Anything that goes wrong on the X side (no server, a vanished parent, a
// failing shared-memory attach) makes it draw less, never fail the host.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/view_platform.h"

namespace jsfx::x11 {

class Connection;
class EventSink;
class ImagePresenter;
class Window;

class EditorWindow : public platform::ViewPlatform {
public:
    // Null with `error` set when no window can be made.
    static std::unique_ptr<EditorWindow> open(uint32_t parent, int32_t width, int32_t height, std::string& error);
    ~EditorWindow() override;
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // The connection's socket, for the host's run loop.
    int fd() const;
    // Reads and dispatches every event waiting on the connection.
    void process_events();
    // The window still exists and its connection works.
    bool alive() const;
    uint32_t window_id() const;
    int32_t width() const;
    int32_t height() const;
    void resize(int32_t width, int32_t height);

    // Called when the window needs its picture again (Expose).
    void set_paint_handler(std::function<void()> handler) { paint_handler_ = std::move(handler); }
    // Called after the window changed size (by the host or by resize).
    void set_resize_handler(std::function<void(int32_t, int32_t)> handler) { resize_handler_ = std::move(handler); }
    // The input side of this window; null drops input events.
    void set_event_sink(std::unique_ptr<EventSink> sink);

    // For the input side, which works on the X objects directly.
    Connection& connection() const { return *connection_; }
    Window& window() const { return *window_; }
    // Whether pictures go through MIT-SHM (false: plain put-image).
    bool uses_shared_memory() const;

    //--- ViewPlatform
    void present(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span, bool changed) override;
    void present_rows(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span,
                      std::span<const platform::RowBand> changed) override;
    void present_black() override;
    int32_t modifier_bits() const override;
    int32_t show_menu(const char* text, double x, double y) override;
    // Events already read off the socket (by a round trip of the present
    // or a menu) are dispatched as process_events would.
    void handle_queued_events() override;

private:
    EditorWindow() = default;
    enum class EventSource { socket, queue_only };
    // Dispatches the events xcb holds, also reading the socket unless queue_only.
    void dispatch(EventSource source);

    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<ImagePresenter> presenter_;
    std::unique_ptr<EventSink> sink_;
    std::function<void()> paint_handler_;
    std::function<void(int32_t, int32_t)> resize_handler_;
};

}  // namespace jsfx::x11
