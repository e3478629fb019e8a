#pragma once
// The keyboard of an editor window through xkbcommon: the server's keymap
// (any layout, Cyrillic included) turns a key event's key code and modifier
// state into a virtual key and the character it types. The keymap follows
// the server when the user changes layouts or the keyboard.
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/view_input_events.h"

namespace jsfx::x11 {

class Connection;

// The virtual key of a key symbol (keypad keys included), `none` for keys
// that only type a character.
platform::VirtualKey virtual_key_from_keysym(xkb_keysym_t keysym);

// mouse_cap modifier bits of a core event's state mask (Control 4, Shift 8,
// Alt 16, Super 32).
int32_t modifier_bits_from_state(uint16_t state);

class Keyboard {
public:
    // The server's core keyboard on `connection`; null with `error` set when
    // the server has no usable XKB extension.
    static std::unique_ptr<Keyboard> from_server(Connection& connection, std::string& error);
    // A keymap made from rule names ("evdev", "pc105", "us,ru", ...), for use
    // without a server; null with `error` set when the names compile to nothing.
    static std::unique_ptr<Keyboard> from_names(const char* rules, const char* model, const char* layout,
                                                std::string& error);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Takes the XKB events: a new keymap is loaded, a modifier change
    // noted; true when `event` was one of them.
    bool handle_event(const xcb_generic_event_t& event);

    // The server's modifier mask as of the last XKB report (core state
    // bits), unknown for a keymap made from names. It follows key presses in
    // every window, so it is right even before the next pointer event.
    std::optional<uint16_t> modifier_state() const { return modifiers_; }

    // The key event of an X key press or release: the key code read in the
    // layout group and with the modifiers of the event's state. Control and
    // Alt do not change the character (Control+A types 'a', not 1).
    platform::KeyEvent translate(xcb_keycode_t keycode, uint16_t state, platform::KeyAction action) const;

private:
    Keyboard() = default;
    bool load_from_server();

    struct ContextDeleter { void operator()(xkb_context* c) const { xkb_context_unref(c); } };
    struct KeymapDeleter { void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); } };
    struct StateDeleter { void operator()(xkb_state* s) const { xkb_state_unref(s); } };
    static std::unique_ptr<xkb_context, ContextDeleter> quiet_context();

    Connection* connection_ = nullptr;  // none for a keymap made from names
    int32_t device_id_ = -1;
    uint8_t xkb_event_base_ = 0;
    std::unique_ptr<xkb_context, ContextDeleter> context_;
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap_;
    // Scratch state that translate sets from each event's own mask; mutable
    // because a lookup writes it but changes nothing the caller sees.
    std::unique_ptr<xkb_state, StateDeleter> state_;
    std::optional<uint16_t> modifiers_;
};

}  // namespace jsfx::x11
