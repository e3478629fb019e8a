#pragma once
// The input side of one editor window: receives every window event that the
// window does not handle itself, and answers the view's questions about
// modifiers and menus. The keyboard, pointer, drop and menu code
// implements it; the window owns one (or none: then input is ignored).
#include <xcb/xcb.h>

#include <cstdint>

namespace jsfx::x11 {

class Window;

class EventSink {
public:
    virtual ~EventSink() = default;

    // Every event of the window's connection except Expose, ConfigureNotify,
    // MapNotify, UnmapNotify, ReparentNotify, DestroyNotify and MIT-SHM
    // completions: button press/release, motion, enter/leave, key
    // press/release, focus in/out, client messages, selection and property
    // notifications, mapping changes and extension events (XKB). Errors
    // (response_type 0) are passed too, after the window has logged nothing.
    virtual void handle_event(const xcb_generic_event_t& event) = 0;

    // The view asks, once per frame: mouse_cap bits of the modifier keys.
    virtual int32_t modifier_bits() const { return 0; }
    virtual int32_t show_menu(const char* text, double x, double y) { return 0; }
};

}  // namespace jsfx::x11
