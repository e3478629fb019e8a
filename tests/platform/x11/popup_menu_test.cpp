#include "platform/x11/popup_menu.h"

#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/x11/keyboard.h"
#include "platform/x11/popup_menu_items.h"
#include "platform/x11/private_display.h"
#include "platform/x11/window.h"

namespace jsfx::x11 {
namespace {

using Kind = MenuEntry::Kind;

// A compact picture of a parsed menu: items as "number:title" with 'd'
// (disabled) and 'c' (checked) marks, separators as "-", submenus as
// "title[...]".
std::string describe(const std::vector<MenuEntry>& entries) {
    std::string out;
    for (const MenuEntry& e : entries) {
        if (!out.empty()) out += ' ';
        if (e.kind == Kind::separator) {
            out += '-';
        } else if (e.kind == Kind::submenu) {
            out += e.title + "[" + describe(e.entries) + "]";
        } else {
            out += std::to_string(e.number) + ":" + e.title;
            if (e.disabled) out += 'd';
            if (e.checked) out += 'c';
        }
    }
    return out;
}

TEST(PopupMenuItems, ParsesMarkersSeparatorsAndSubmenus) {
    struct Case {
        const char* text;
        const char* menu;
    };
    const Case cases[] = {
        {"#Off|!On", "1:Offd 2:Onc"},
        {"A||B", "1:A - 2:B"},
        {">Sub|One|<Two|Three", "Sub[1:One 2:Two] 3:Three"},
        {"!#Both|#!Both", "1:Bothdc 2:Bothdc"},
        {">Outer|>Inner|x|<y|<z|w", "Outer[Inner[1:x 2:y] 3:z] 4:w"},
        // Unbalanced markers: the rest goes into the submenu, or a top-level
        // '<' ends the menu.
        {">Open|a|b", "Open[1:a 2:b]"},
        {"a|<b|c|d", "1:a 2:b"},
        {"a|<|c", "1:a"},
        // Markers count only at the start of an item.
        {"a#b|x!", "1:a#b 2:x!"},
        {"", ""},
        {"|", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(parse_menu(c.text)), c.menu) << c.text;
}

TEST(PopupMenuItems, HostileTextStaysBounded) {
    // Deep nesting does not recurse without bound, and numbering goes on.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += ">s|";
    deep += "leaf";
    const std::vector<MenuEntry> menu = parse_menu(deep);
    ASSERT_FALSE(menu.empty());

    std::string many;
    for (size_t i = 0; i < max_menu_entries * 2; ++i) many += "x|";
    EXPECT_LE(parse_menu(many).size(), max_menu_entries);

    std::string huge(max_menu_text_bytes * 4, 'a');
    const std::vector<MenuEntry> one = parse_menu(huge);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].title.size(), max_menu_text_bytes);
}

TEST(PopupMenuItems, TitlesAreSafeToDraw) {
    struct Case {
        std::string raw;
        std::string shown;
    };
    const std::string bad = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"\xD0\x9F\xD1\x80\xD0\xB5\xD1\x81\xD0\xB5\xD1\x82", "\xD0\x9F\xD1\x80\xD0\xB5\xD1\x81\xD0\xB5\xD1\x82"},
        {"a\xD0", "a" + bad},                  // cut sequence
        {"\xC0\xAF", bad + bad},               // overlong '/'
        {"\xED\xA0\x80", bad + bad + bad},     // surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},  // beyond U+10FFFF
        {std::string("a\nb\x7f", 4), "a" + bad + "b" + bad},
    };
    for (const Case& c : cases) EXPECT_EQ(display_text(c.raw), c.shown) << c.raw;
}

// evdev key codes.
constexpr xcb_keycode_t key_escape = 9;
constexpr xcb_keycode_t key_return = 36;
constexpr xcb_keycode_t key_up = 111;
constexpr xcb_keycode_t key_down = 116;
constexpr xcb_keycode_t key_right = 114;
constexpr xcb_keycode_t key_left = 113;

// How long the user waits for a menu's grab, and then for its choice, before
// giving up: generous, for a loaded machine.
constexpr auto poll_pause = std::chrono::milliseconds(10);
constexpr int watchdog_polls = 3000;

// A menu opened on a private display while a second client plays the user
// through XTest once the menu holds its grab.
class PopupMenuSession : public ::testing::Test {
protected:
    explicit PopupMenuSession(int depth = 24) : display(depth) {}

    void SetUp() override {
        if (!display.ok()) GTEST_SKIP() << display.error();
        std::string error;
        editor = Window::create(display.client(), display.focused_window(), 400, 300, error);
        ASSERT_TRUE(editor) << error;
        keyboard = Keyboard::from_server(display.client(), error);
        ASSERT_TRUE(keyboard) << error;
        user = xcb_connect(display.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(user));
    }
    void TearDown() override {
        if (user) xcb_disconnect(user);
    }

    int32_t run_menu(const char* text, std::function<void()> play, int32_t x = 10, int32_t y = 10) {
        PopupMenuRequest request;
        request.x = x;
        request.y = y;
        request.translate_key = [this](xcb_keycode_t code, uint16_t state) {
            return keyboard->translate(code, state, platform::KeyAction::down);
        };
        return run_played(request, text, std::move(play));
    }

    // Runs the menu while another thread plays the user once the menu holds
    // its grab. A menu still open long after that (input lost on a loaded
    // machine) is dismissed with Escape, so a test fails instead of hanging.
    int32_t run_played(const PopupMenuRequest& request, const char* text, std::function<void()> play) {
        std::atomic<bool> closed{false};
        std::thread player([&] {
            if (wait_for_grab()) play();
            for (int i = 0; i < watchdog_polls && !closed; ++i) std::this_thread::sleep_for(poll_pause);
            while (!closed) {
                keys({key_escape});
                std::this_thread::sleep_for(poll_pause);
            }
        });
        const int32_t result = run_popup_menu(*editor, request, text);
        closed = true;
        player.join();
        return result;
    }

    // Waits until some client holds the keyboard grab. The menu takes it
    // after the pointer grab, so from then on both keys and clicks reach it;
    // a key sent while only the pointer is grabbed would go to the focus.
    bool wait_for_grab() {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(user)).data->root;
        for (int i = 0; i < watchdog_polls; ++i) {
            std::unique_ptr<xcb_grab_keyboard_reply_t, FreeDeleter> reply(xcb_grab_keyboard_reply(
                user, xcb_grab_keyboard(user, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr));
            if (reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED) return true;
            xcb_ungrab_keyboard(user, XCB_CURRENT_TIME);
            xcb_flush(user);
            std::this_thread::sleep_for(poll_pause);
        }
        return false;
    }

    void keys(std::initializer_list<xcb_keycode_t> codes) {
        for (xcb_keycode_t code : codes) {
            xcb_test_fake_input(user, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(user, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(user);
    }

    void click_at(int16_t x, int16_t y) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(user)).data->root;
        xcb_test_fake_input(user, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
        xcb_test_fake_input(user, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(user, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(user);
    }

    PrivateDisplay display;
    std::unique_ptr<Window> editor;
    std::unique_ptr<Keyboard> keyboard;
    xcb_connection_t* user = nullptr;
};

TEST_F(PopupMenuSession, KeysChooseItemsAndSubmenuItems) {
    struct Case {
        const char* text;
        std::vector<xcb_keycode_t> keys;
        int32_t chosen;
    };
    const Case cases[] = {
        // Down skips the disabled first item.
        {"#Off|!On", {key_down, key_return}, 2},
        {"A||B|C", {key_down, key_down, key_down, key_return}, 3},
        {"A|B", {key_up, key_return}, 2},
        {">Sub|One|<Two|Three", {key_down, key_right, key_down, key_return}, 2},
        {">Sub|One|<Two|Three", {key_down, key_right, key_left, key_down, key_return}, 3},
        {"A|B", {key_down, key_escape}, 0},
        {">Sub|One|<Two", {key_down, key_right, key_escape}, 0},
    };
    for (const Case& c : cases) {
        const int32_t chosen = run_menu(c.text, [&] {
            for (xcb_keycode_t k : c.keys) keys({k});
        });
        EXPECT_EQ(chosen, c.chosen) << c.text;
    }
}

TEST_F(PopupMenuSession, KeysTypedBeforeTheMenuOpenedGoToTheEditor) {
    keys({key_escape});
    display.sync();
    free(xcb_get_input_focus_reply(user, xcb_get_input_focus(user), nullptr));
    std::vector<uint8_t> passed_on;
    PopupMenuRequest request;
    request.translate_key = [this](xcb_keycode_t code, uint16_t state) {
        return keyboard->translate(code, state, platform::KeyAction::down);
    };
    request.other_event = [&](const xcb_generic_event_t& event) { passed_on.push_back(event.response_type & 0x7f); };
    EXPECT_EQ(run_played(request, "A|B", [this] { keys({key_down, key_return}); }), 1)
        << "the earlier Escape must not dismiss the menu";
    EXPECT_NE(std::find(passed_on.begin(), passed_on.end(), XCB_KEY_PRESS), passed_on.end());
}

TEST_F(PopupMenuSession, ClickOnItemChoosesItAndClickOutsideDismisses) {
    const MenuMetrics metrics = popup_menu_metrics();
    const int16_t first_item_y = static_cast<int16_t>(10 + metrics.padding + metrics.item_height / 2);
    const int16_t second_item_y = static_cast<int16_t>(first_item_y + metrics.item_height);
    EXPECT_EQ(run_menu("First|Second", [&] { click_at(40, second_item_y); }), 2);
    EXPECT_EQ(run_menu("First|Second", [&] { click_at(700, 500); }), 0);
    EXPECT_EQ(run_menu("#First|Second", [&] {
                  click_at(40, first_item_y);  // disabled: nothing happens
                  keys({key_escape});
              }),
              0);
}

TEST_F(PopupMenuSession, GrabHeldElsewhereClosesWithNothingChosen) {
    const xcb_window_t root = display.screen()->root;
    std::unique_ptr<xcb_grab_pointer_reply_t, FreeDeleter> grab(xcb_grab_pointer_reply(
        user,
        xcb_grab_pointer(user, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr));
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_popup_menu(*editor, PopupMenuRequest{}, "A|B"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The same menu on 16- and 24-bit servers: a menu that shows its items on
// the one and opens empty on the other fails here.
class PopupMenuOnVisual : public PopupMenuSession, public ::testing::WithParamInterface<int> {
protected:
    PopupMenuOnVisual() : PopupMenuSession(GetParam()) {}

    // Pixels of a root rectangle, as another client sees them: dark in every
    // channel (a title's ink) and light in every channel (the panel).
    struct Shades {
        int dark = 0;
        int light = 0;
    };
    Shades shades(int16_t x, int16_t y, uint16_t w, uint16_t h) {
        const xcb_setup_t* setup = xcb_get_setup(user);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        const xcb_visualtype_t* visual = nullptr;
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == screen->root_visual) visual = v.data;
        int bytes = 0;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == screen->root_depth) bytes = f.data->bits_per_pixel / 8;
        std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> image(xcb_get_image_reply(
            user, xcb_get_image(user, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, x, y, w, h, ~0u), nullptr));
        Shades found;
        if (!visual || !image || bytes == 0) return found;
        const uint8_t* data = xcb_get_image_data(image.get());
        const size_t stride = static_cast<size_t>(xcb_get_image_data_length(image.get())) / h;
        const bool lsb_first = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        // Dark: below a third of each channel's range; light: above two thirds.
        const auto dark = [](uint32_t pixel, uint32_t mask) { return (pixel & mask) < mask / 3; };
        const auto light = [](uint32_t pixel, uint32_t mask) { return (pixel & mask) > mask / 3 * 2; };
        for (uint16_t row = 0; row < h; ++row)
            for (uint16_t col = 0; col < w; ++col) {
                const uint8_t* at = data + row * stride + static_cast<size_t>(col) * bytes;
                uint32_t pixel = 0;
                for (int i = 0; i < bytes; ++i) pixel |= uint32_t{at[i]} << (lsb_first ? 8 * i : 8 * (bytes - 1 - i));
                found.dark += dark(pixel, visual->red_mask) && dark(pixel, visual->green_mask) &&
                              dark(pixel, visual->blue_mask);
                found.light += light(pixel, visual->red_mask) && light(pixel, visual->green_mask) &&
                               light(pixel, visual->blue_mask);
            }
        return found;
    }
};

TEST_P(PopupMenuOnVisual, ShowsItsItemsAndReturnsTheClickedOne) {
    const MenuMetrics metrics = popup_menu_metrics();
    const auto item_height = static_cast<uint16_t>(metrics.item_height);
    const int16_t first_item_top = static_cast<int16_t>(10 + metrics.padding);
    const int16_t second_item_top = static_cast<int16_t>(first_item_top + item_height);
    constexpr uint16_t title_band = 60;  // the titles start within the panel's first 30 pixels
    Shades first, second;
    EXPECT_EQ(run_menu("First|Second", [&] {
                  first = shades(10, first_item_top, title_band, item_height);
                  second = shades(10, second_item_top, title_band, item_height);
                  click_at(40, static_cast<int16_t>(second_item_top + item_height / 2));
              }),
              2);
    // Each title's ink on a light panel.
    const int band_pixels = title_band * item_height;
    for (const Shades& item : {first, second}) {
        EXPECT_GT(item.dark, 10);
        EXPECT_GT(item.light, band_pixels / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PopupMenuOnVisual, ::testing::Values(16, 24));

}  // namespace
}  // namespace jsfx::x11
