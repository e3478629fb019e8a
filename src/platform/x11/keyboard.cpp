/*
 * Reads the X server's keymap through xkbcommon and turns core key events into platform key
 * events. from_server sets up the XKB extension, loads a keymap and a state for it, selects keymap
 * and modifier-state events and reads the current modifiers. handle_event then keeps all of these
 * up to date as those events arrive. translate rebuilds the lookup state from each event's own
 * mask and group, so it depends on no earlier key. from_names builds a keymap without a
 * connection, which leaves handle_event inert and modifier_state unknown.
 */
#include "platform/x11/keyboard.h"

// xcb's XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>

#include "platform/view_platform.h"
#include "platform/x11/connection.h"
#include "platform/x11/reply.h"

namespace jsfx::x11 {

namespace {

using platform::VirtualKey;

// Core state masks name the eight real modifiers in this order; the keymap
// is asked for their indices by these names.
constexpr const char* real_modifier_names[] = {
    XKB_MOD_NAME_SHIFT, XKB_MOD_NAME_CAPS, XKB_MOD_NAME_CTRL, XKB_MOD_NAME_ALT, "Mod2", "Mod3", XKB_MOD_NAME_LOGO,
    "Mod5",
};
// Only the low eight bits of a state mask are real modifiers; the bits above them hold buttons and
// the group.
constexpr uint16_t real_modifier_mask = 0xff;
// The layout group in a core state mask of an XKB-aware client.
constexpr int group_shift = 13;
// Two bits of group, so layouts 0 to 3.
constexpr uint16_t group_bits = 3;

// The keymap parts a keymap reload needs (the ones xkbcommon reads).
constexpr uint16_t keymap_parts =
    XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
    XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
    XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
// These event kinds are selected in full, whatever their details.
constexpr uint16_t keymap_events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
// State changes are asked for only where the modifiers change.
constexpr uint16_t selected_events = keymap_events | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;

// The fields every XKB event begins with.
struct XkbEventHeader {
    uint8_t response_type;
    // Which XKB event this is; all XKB events share one core type, the extension's event base.
    uint8_t xkb_type;
    uint16_t sequence;
    xcb_timestamp_t time;
    // The device the event is about, compared with device_id_.
    uint8_t device_id;
};


}  // namespace

// A key maps to the same virtual key whether it is on the main block or the keypad. Shift+Tab's
// ISO_Left_Tab is still tab, while keypad Enter stays apart from Return as enter.
VirtualKey virtual_key_from_keysym(xkb_keysym_t keysym) {
    switch (keysym) {
        case XKB_KEY_BackSpace: return VirtualKey::back;
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab:
        case XKB_KEY_KP_Tab: return VirtualKey::tab;
        case XKB_KEY_Clear: return VirtualKey::clear;
        case XKB_KEY_Return: return VirtualKey::return_key;
        case XKB_KEY_Pause: return VirtualKey::pause;
        case XKB_KEY_Escape: return VirtualKey::escape;
        case XKB_KEY_space:
        case XKB_KEY_KP_Space: return VirtualKey::space;
        case XKB_KEY_End:
        case XKB_KEY_KP_End: return VirtualKey::end;
        case XKB_KEY_Home:
        case XKB_KEY_KP_Home: return VirtualKey::home;
        case XKB_KEY_Left:
        case XKB_KEY_KP_Left: return VirtualKey::left;
        case XKB_KEY_Up:
        case XKB_KEY_KP_Up: return VirtualKey::up;
        case XKB_KEY_Right:
        case XKB_KEY_KP_Right: return VirtualKey::right;
        case XKB_KEY_Down:
        case XKB_KEY_KP_Down: return VirtualKey::down;
        case XKB_KEY_Page_Up:
        case XKB_KEY_KP_Page_Up: return VirtualKey::page_up;
        case XKB_KEY_Page_Down:
        case XKB_KEY_KP_Page_Down: return VirtualKey::page_down;
        case XKB_KEY_Select: return VirtualKey::select;
        case XKB_KEY_Print: return VirtualKey::print;
        case XKB_KEY_KP_Enter: return VirtualKey::enter;
        case XKB_KEY_Insert:
        case XKB_KEY_KP_Insert: return VirtualKey::insert;
        case XKB_KEY_Delete:
        case XKB_KEY_KP_Delete: return VirtualKey::del;
        default: return VirtualKey::none;
    }
}

// Mod1 is read as Alt and Mod4 as Super; Caps Lock and the remaining modifiers set no bit.
int32_t modifier_bits_from_state(uint16_t state) {
    int32_t bits = 0;
    if (state & XCB_MOD_MASK_CONTROL) bits |= platform::modifier_control;
    if (state & XCB_MOD_MASK_SHIFT) bits |= platform::modifier_shift;
    if (state & XCB_MOD_MASK_1) bits |= platform::modifier_alt;
    if (state & XCB_MOD_MASK_4) bits |= platform::modifier_super;
    return bits;
}

Keyboard::~Keyboard() = default;

// A context that keeps xkbcommon's diagnostics off the host's standard error.
std::unique_ptr<xkb_context, Keyboard::ContextDeleter> Keyboard::quiet_context() {
    std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (context) xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    return context;
}

std::unique_ptr<Keyboard> Keyboard::from_server(Connection& connection, std::string& error) {
    // The keyboard is built before the checks so each step can fill it in; any failure returns
    // null and frees the partly built object.
    std::unique_ptr<Keyboard> keyboard(new Keyboard);
    keyboard->connection_ = &connection;
    xcb_connection_t* c = connection.get();
    uint8_t event_base = 0;
    uint8_t error_base = 0;
    // Negotiates the XKB version with the server and gets the event base that handle_event uses to
    // recognise XKB events.
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &event_base,
                                     &error_base)) {
        error = "the X server has no usable XKB extension";
        return nullptr;
    }
    keyboard->xkb_event_base_ = event_base;
    // A negative id means the server named no core keyboard.
    keyboard->device_id_ = xkb_x11_get_core_keyboard_device_id(c);
    keyboard->context_ = quiet_context();
    if (keyboard->device_id_ < 0 || !keyboard->context_ || !keyboard->load_from_server()) {
        error = "the X server's keymap cannot be read";
        return nullptr;
    }
    // State events are limited to changes in the modifier state. Keymap events are selected in
    // full, with the map parts xkbcommon needs.
    xcb_xkb_select_events_details_t details{};
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_STATE;
    details.stateDetails = XCB_XKB_STATE_PART_MODIFIER_STATE;
    const auto device = static_cast<xcb_xkb_device_spec_t>(keyboard->device_id_);
    xcb_xkb_select_events_aux(c, device, selected_events, 0, keymap_events, keymap_parts, keymap_parts,
                              &details);
    // Seeds the modifiers so modifier_state is known before the first state report. If this
    // request fails, modifiers_ stays empty and callers fall back to core event masks.
    Reply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, device), nullptr));
    if (state) keyboard->modifiers_ = state->mods;
    return keyboard;
}

std::unique_ptr<Keyboard> Keyboard::from_names(const char* rules, const char* model, const char* layout,
                                               std::string& error) {
    std::unique_ptr<Keyboard> keyboard(new Keyboard);
    keyboard->context_ = quiet_context();
    if (!keyboard->context_) {
        error = "no xkb context";
        return nullptr;
    }
    // Variant and options are left null, which xkbcommon fills with its defaults.
    const xkb_rule_names names{rules, model, layout, nullptr, nullptr};
    keyboard->keymap_.reset(xkb_keymap_new_from_names(keyboard->context_.get(), &names,
                                                      XKB_KEYMAP_COMPILE_NO_FLAGS));
    // A keymap that fails to compile leaves state_ null as well, so one check covers both.
    if (keyboard->keymap_) keyboard->state_.reset(xkb_state_new(keyboard->keymap_.get()));
    if (!keyboard->state_) {
        error = "the keymap names compile to nothing";
        return nullptr;
    }
    return keyboard;
}

// The new keymap and its state are both made before either member changes, so a failure leaves the
// old pair in place.
bool Keyboard::load_from_server() {
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
        xkb_x11_keymap_new_from_device(context_.get(), connection_->get(), device_id_, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return false;
    std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap.get()));
    if (!state) return false;
    keymap_ = std::move(keymap);
    state_ = std::move(state);
    return true;
}

bool Keyboard::handle_event(const xcb_generic_event_t& event) {
    // Only a keyboard read from a server takes events; one made from names has no connection and
    // returns false.
    if (!connection_ || (event.response_type & 0x7f) != xkb_event_base_) return false;
    const auto& header = reinterpret_cast<const XkbEventHeader&>(event);
    if (header.xkb_type == XCB_XKB_STATE_NOTIFY) {
        const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        // State reports for other devices are taken but not recorded.
        if (header.device_id == device_id_) modifiers_ = state.mods;
        return true;
    }
    // A new keyboard matters only on the core keyboard's device, but any map change reloads the
    // keymap.
    const bool new_keyboard = header.xkb_type == XCB_XKB_NEW_KEYBOARD_NOTIFY && header.device_id == device_id_;
    // A failed reload keeps the keymap there was.
    if (new_keyboard || header.xkb_type == XCB_XKB_MAP_NOTIFY) load_from_server();
    // Every XKB event counts as handled, including kinds not selected here.
    return true;
}

platform::KeyEvent Keyboard::translate(xcb_keycode_t keycode, uint16_t state, platform::KeyAction action) const {
    // Control and Alt pick no character: they are left out of the lookup.
    const uint16_t lookup_state = state & ~(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    xkb_mod_mask_t mods = 0;
    // Each core bit is mapped by name to the keymap's own modifier index; names the keymap lacks
    // are skipped.
    for (int bit = 0; bit < 8; ++bit) {
        if (!(lookup_state & real_modifier_mask & (1u << bit))) continue;
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_.get(), real_modifier_names[bit]);
        if (index != XKB_MOD_INVALID) mods |= 1u << index;
    }
    // For example, state 0x2001 is Shift in layout group 1.
    const xkb_layout_index_t group = (state >> group_shift) & group_bits;
    // All modifiers go in as depressed and the group as the locked layout, replacing whatever the
    // previous call left.
    xkb_state_update_mask(state_.get(), mods, 0, 0, 0, 0, group);
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state_.get(), keycode);

    platform::KeyEvent key;
    key.action = action;
    key.key = virtual_key_from_keysym(keysym);
    // Zero when the keysym types no character.
    key.character = xkb_keysym_to_utf32(keysym);
    // Shift comes from the event's full mask, so it is reported even for keys it does not change.
    key.shift = state & XCB_MOD_MASK_SHIFT;
    return key;
}

}  // namespace jsfx::x11
