/*
 * Tests `Keyboard`, which turns an X key code and core modifier state into a virtual key, a
 * Unicode character and flags. Keymaps are built from rule names (evdev, pc105) or read from a
 * private X server. The tests cover layout groups, Shift and Caps Lock, Control and Alt, and the
 * keypad with and without Num Lock. They also check how `modifier_bits_from_state` maps core
 * modifiers. The server tests type keys through XTest and pass every event to `handle_event`, so a
 * layout change and the held modifiers reach the keyboard without building a new one.
 */
#include "platform/x11/keyboard.h"

#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include "platform/x11/private_display.h"

namespace jsfx::x11 {
namespace {

using platform::KeyAction;
using platform::VirtualKey;

// evdev key codes of a pc105 keyboard.
constexpr xcb_keycode_t key_a = 38;
constexpr xcb_keycode_t key_escape = 9;
constexpr xcb_keycode_t key_return = 36;
constexpr xcb_keycode_t key_kp_enter = 104;
constexpr xcb_keycode_t key_kp_7 = 79;
constexpr xcb_keycode_t key_delete = 119;
constexpr xcb_keycode_t key_left = 113;
constexpr xcb_keycode_t key_f5 = 71;

// The core state carries the XKB group index from bit 13 up, so this bit selects the second
// layout, ru in "us,ru".
constexpr uint16_t second_group = 1 << 13;
// These tests take Mod2 to be Num Lock.
constexpr uint16_t num_lock = XCB_MOD_MASK_2;

std::unique_ptr<Keyboard> keymap(const char* layout) {
    std::string error;
    // EXPECT records a failure but still returns the null result, so each caller's ASSERT_TRUE
    // stops its test.
    auto keyboard = Keyboard::from_names("evdev", "pc105", layout, error);
    EXPECT_TRUE(keyboard) << error;
    return keyboard;
}

TEST(Keyboard, TranslatesKeysInEveryLayoutGroup) {
    const auto keyboard = keymap("us,ru");
    ASSERT_TRUE(keyboard);
    struct Case {
        xcb_keycode_t keycode;
        uint16_t state;
        VirtualKey key;
        uint32_t character;
    };
    // Caps Lock gives 'A' like Shift; 0x444 and 0x424 are the Unicode code points of ф and Ф.
    const Case cases[] = {
        {key_a, 0, VirtualKey::none, 'a'},
        {key_a, XCB_MOD_MASK_SHIFT, VirtualKey::none, 'A'},
        {key_a, XCB_MOD_MASK_LOCK, VirtualKey::none, 'A'},
        {key_a, second_group, VirtualKey::none, 0x444},                       // ф
        {key_a, second_group | XCB_MOD_MASK_SHIFT, VirtualKey::none, 0x424},  // Ф
        // Control and Alt leave the character as typed.
        {key_a, XCB_MOD_MASK_CONTROL, VirtualKey::none, 'a'},
        {key_a, second_group | XCB_MOD_MASK_1, VirtualKey::none, 0x444},
        {key_escape, 0, VirtualKey::escape, 27},
        {key_return, 0, VirtualKey::return_key, 13},
        {key_kp_enter, 0, VirtualKey::enter, 13},
        {key_delete, 0, VirtualKey::del, 127},
        {key_left, second_group, VirtualKey::left, 0},
        // The keypad is cursor keys without Num Lock and digits with it.
        {key_kp_7, 0, VirtualKey::home, 0},
        {key_kp_7, num_lock, VirtualKey::none, '7'},
        {key_f5, 0, VirtualKey::none, 0},
    };
    for (const Case& c : cases) {
        const platform::KeyEvent event = keyboard->translate(c.keycode, c.state, KeyAction::down);
        EXPECT_EQ(event.key, c.key) << "keycode " << int(c.keycode) << " state " << c.state;
        EXPECT_EQ(event.character, c.character) << "keycode " << int(c.keycode) << " state " << c.state;
        // `shift` follows only the Shift bit, so the Caps Lock case yields 'A' with `shift` false.
        EXPECT_EQ(event.shift, (c.state & XCB_MOD_MASK_SHIFT) != 0);
    }
    // The action passed in comes back unchanged in the event.
    EXPECT_EQ(keyboard->translate(key_a, 0, KeyAction::up).action, KeyAction::up);
}

TEST(Keyboard, SingleCyrillicLayout) {
    const auto keyboard = keymap("ru");
    ASSERT_TRUE(keyboard);
    // With "ru" as the only layout, the first group is Cyrillic, so Shift+A gives Ф with no group
    // bits set.
    EXPECT_EQ(keyboard->translate(key_a, XCB_MOD_MASK_SHIFT, KeyAction::down).character, 0x424u);
}

TEST(Keyboard, UnknownLayoutNamesFailCleanly) {
    std::string error;
    // Unknown rule names give no keyboard and a non-empty error text.
    EXPECT_FALSE(Keyboard::from_names("no-such-rules", "pc105", "us", error));
    EXPECT_FALSE(error.empty());
}

TEST(Keyboard, ModifierBitsFromCoreState) {
    struct Case {
        uint16_t state;
        int32_t bits;
    };
    // Control maps to 4, Shift to 8, Mod1 to 16 and Mod4 to 32, and all four together to their
    // sum, 60. Caps Lock, Num Lock and button bits contribute nothing.
    const Case cases[] = {
        {0, 0},
        {XCB_MOD_MASK_CONTROL, 4},
        {XCB_MOD_MASK_SHIFT, 8},
        {XCB_MOD_MASK_1, 16},
        {XCB_MOD_MASK_4, 32},
        {XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 | XCB_KEY_BUT_MASK_BUTTON_1, 0},  // Caps, Num Lock, buttons
        {XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4, 60},
    };
    for (const Case& c : cases) EXPECT_EQ(modifier_bits_from_state(c.state), c.bits) << c.state;
}

// The server's keymap: key presses typed through XTest come out in the
// server's layout, and a layout change reaches the keyboard as an event.
TEST(Keyboard, FollowsTheServersLayout) {
    PrivateDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.error();
    // The server's layout is set before the keymap is read, so `from_server` starts with ru.
    ASSERT_TRUE(display.run_tool({"setxkbmap", "-layout", "ru"}));

    std::string error;
    auto keyboard = Keyboard::from_server(display.client(), error);
    ASSERT_TRUE(keyboard) << error;
    const xcb_window_t window = display.focused_window();

    // The press and the release are both sent, and every event up to the press is given to
    // `handle_event`. The release then stays queued and is handled, and skipped, while waiting for
    // the next press.
    auto type_key = [&](xcb_keycode_t keycode) -> platform::KeyEvent {
        xcb_test_fake_input(display.connection(), XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(display.connection(), XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(display.connection());
        while (auto event = display.wait_event()) {
            keyboard->handle_event(*event);
            // Masking with 0x7f drops the flag of events sent by another client, leaving the event
            // type.
            if ((event->response_type & 0x7f) != XCB_KEY_PRESS) continue;
            const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*event);
            // The fake press must land on the window that has the focus.
            EXPECT_EQ(press.event, window);
            return keyboard->translate(press.detail, press.state, KeyAction::down);
        }
        ADD_FAILURE() << "no key press arrived";
        return {};
    };
    EXPECT_EQ(type_key(key_a).character, 0x444u);

    ASSERT_TRUE(display.run_tool({"setxkbmap", "-layout", "us"}));
    // The same `Keyboard` object must now give 'a'. It can only learn of the new layout through
    // the notification passed to `handle_event`.
    EXPECT_EQ(type_key(key_a).character, uint32_t('a')) << "the keymap was not reloaded";
}

// The held modifiers come from the server's reports, so pressing and
// releasing Shift shows without any pointer event in between.
TEST(Keyboard, ModifierStateFollowsThePressedKeys) {
    PrivateDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.error();
    std::string error;
    auto keyboard = Keyboard::from_server(display.client(), error);
    ASSERT_TRUE(keyboard) << error;
    // A keyboard read from the server has a modifier state from the start, and it is 0 with no key
    // held.
    ASSERT_TRUE(keyboard->modifier_state());
    EXPECT_EQ(*keyboard->modifier_state(), 0);

    // Key code 50 is the left Shift of the evdev pc105 map.
    constexpr xcb_keycode_t key_shift = 50;
    // One fake event is sent, then events are handled until the Shift bit in the keyboard's state
    // matches `shift_held`. The lambda returns false if the events run out first.
    auto press_until = [&](uint8_t type, bool shift_held) {
        xcb_test_fake_input(display.connection(), type, key_shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        while (auto event = display.wait_event()) {
            keyboard->handle_event(*event);
            if (((*keyboard->modifier_state() & XCB_MOD_MASK_SHIFT) != 0) == shift_held) return true;
        }
        return false;
    };
    EXPECT_TRUE(press_until(XCB_KEY_PRESS, true));
    // Shift held alone maps to the modifier bit 8.
    EXPECT_EQ(modifier_bits_from_state(*keyboard->modifier_state()), 8);
    EXPECT_TRUE(press_until(XCB_KEY_RELEASE, false));
}

}  // namespace
}  // namespace jsfx::x11
