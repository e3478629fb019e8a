// The editor's input end to end on a private X server: XTest plays the user
// on a real editor window whose input sink drives a view over a small
// program of the test's own (a knob, a wheel-driven fader, a text dialog,
// a drop target and a menu button).
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "jsfx/gfx/builtins_input.h"
#include "platform/x11/editor_window.h"
#include "platform/x11/input_sink.h"
#include "platform/x11/private_display.h"
#include "platform/x11/xdnd_source.h"
#include "vst3/support/view_rig.h"

namespace jsfx::test {
namespace {

using Lines = std::vector<std::string>;

// evdev key codes.
constexpr xcb_keycode_t key_a = 38;       // ф in the Russian layout
constexpr xcb_keycode_t key_s = 39;       // ы
constexpr xcb_keycode_t key_shift = 50;
constexpr xcb_keycode_t key_escape = 9;
constexpr xcb_keycode_t key_return = 36;
constexpr xcb_keycode_t key_down = 116;
constexpr xcb_keycode_t key_right = 114;

constexpr int16_t editor_x = 20;  // the editor's place in the host window
constexpr int16_t editor_y = 30;

void append_utf8(std::string& text, int32_t code) {
    const auto c = static_cast<uint32_t>(code);
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

class ViewInputX11 : public ViewRig {
protected:
    void SetUp() override {
        if (!display.ok()) GTEST_SKIP() << display.error();
        setenv("DISPLAY", display.name().c_str(), 1);
        host_window = display.focused_window();
        user = xcb_connect(display.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(user));
    }
    void TearDown() override {
        if (window) window->set_event_sink(nullptr);
        view.reset();
        window.reset();
        if (user) xcb_disconnect(user);
    }

    // The editor at (editor_x, editor_y) inside the host's window, with the
    // input side installed.
    void open_editor() {
        std::string error;
        window = x11::EditorWindow::open(host_window, 200, 150, error);
        ASSERT_TRUE(window) << error;
        open_view(200, 150);
        view->set_platform(window.get());
        window->set_event_sink(x11::make_input_sink(*window, vst3::make_view_input(*view)));
        const uint32_t position[] = {uint32_t(editor_x), uint32_t(editor_y)};
        xcb_configure_window(display.connection(), window->window_id(),
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        display.sync();
        pump();
        view->tick();
    }

    // Reads the editor's events for a while (or until `done`), then runs a frame.
    void pump(std::function<bool()> done = {}) {
        xcb_flush(user);
        free(xcb_get_input_focus_reply(user, xcb_get_input_focus(user), nullptr));
        for (int round = 0; round < 40; ++round) {
            pollfd pfd{window ? window->fd() : -1, POLLIN, 0};
            poll(&pfd, 1, 10);
            if (window) window->process_events();
            if (done && done()) break;
            if (!done && round >= 5) break;
        }
        if (view) view->tick();
    }

    void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0) {
        const xcb_window_t root = display.screen()->root;
        xcb_test_fake_input(user, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE, x, y, 0);
    }
    // Moves the pointer to (x, y) in the editor's coordinates.
    void move_to(int16_t x, int16_t y) { fake(XCB_MOTION_NOTIFY, 0, editor_x + x, editor_y + y); }
    void click(uint8_t button) {
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
    }
    void type(xcb_keycode_t key) {
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
    }

    x11::PrivateDisplay display;
    xcb_window_t host_window = XCB_NONE;
    xcb_connection_t* user = nullptr;
    std::unique_ptr<x11::EditorWindow> window;
};

TEST_F(ViewInputX11, KnobDragOutsideTheWindowIsOneUndoStep) {
    double start_y = -1;
    program->gfx_section = [&](TestProgram& p) {
        const int cap = static_cast<int>(p.mouse_cap);
        if ((cap & 1) && start_y < 0) start_y = p.mouse_y;
        if (!(cap & 1)) start_y = -1;
        if ((cap & 1) && p.mouse_y != start_y) {
            p.slider_var(2) = std::clamp((start_y - p.mouse_y) * 0.1, -24.0, 24.0);
            p.automate_mask[0] |= uint64_t{1} << 1;
        }
    };
    open_editor();
    handler.calls.clear();

    move_to(100, 100);
    pump();
    fake(XCB_BUTTON_PRESS, 1);
    pump();
    move_to(100, 60);
    pump();
    move_to(100, -20);  // above the editor, in the host's window: the drag goes on
    pump();
    EXPECT_DOUBLE_EQ(program->slider_var(2), 12.0);
    fake(XCB_BUTTON_RELEASE, 1);
    pump();
    view->tick();

    EXPECT_EQ(shared->current_edit, 1) << "one undo step for the whole drag";
    const Lines calls = handler.summary();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "performEdit 1001"), 1);
    EXPECT_GE(std::count(calls.begin(), calls.end(), "performEdit 2"), 2);
    EXPECT_FALSE(view->interaction_open);
}

TEST_F(ViewInputX11, WheelNotchesMoveTheFaderAndHorizontalOnesDoNot) {
    double last_wheel = 0;
    const double start = program->slider_var(2);
    program->gfx_section = [&](TestProgram& p) {
        if (p.mouse_wheel != last_wheel) {
            p.slider_var(2) += (p.mouse_wheel - last_wheel) / 120;
            last_wheel = p.mouse_wheel;
        }
    };
    open_editor();
    move_to(50, 50);
    click(4);
    click(4);
    click(6);
    click(7);
    pump();
    EXPECT_EQ(program->mouse_wheel, 240);
    EXPECT_DOUBLE_EQ(program->slider_var(2), start + 2);
    click(5);
    pump();
    EXPECT_EQ(program->mouse_wheel, 120);
}

TEST_F(ViewInputX11, CyrillicTypedIntoTheDialogIsStoredAsUtf8) {
    ASSERT_TRUE(display.run_tool({"setxkbmap", "-layout", "ru"}));
    std::string name;
    program->gfx_hq_keys = 1;  // the dialog is open
    program->gfx_section = [&](TestProgram& p) {
        while (const int32_t code = get_char(*p.gfx, 0)) append_utf8(name, code);
    };
    open_editor();
    move_to(10, 10);
    click(1);  // the click takes the keyboard focus
    pump();
    fake(XCB_KEY_PRESS, key_shift);
    type(key_a);
    fake(XCB_KEY_RELEASE, key_shift);
    type(key_s);
    pump();
    pump();
    EXPECT_EQ(name, "\xD0\xA4\xD1\x8B");  // "Фы"
}

TEST_F(ViewInputX11, KeysGoToTheHostWhileTheDialogIsClosed) {
    open_editor();
    move_to(10, 10);
    click(1);
    pump();
    program->gfx_hq_keys = 0;
    type(key_a);
    pump();
    bool host_got_key = false;
    while (x11::EventPtr e = display.wait_event(300)) {
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS &&
            reinterpret_cast<xcb_key_press_event_t&>(*e).detail == key_a) {
            host_got_key = true;
        }
    }
    EXPECT_TRUE(host_got_key);
    EXPECT_EQ(shared->gfx.typed_chars.size(), 1u) << "the program still sees the key";

    program->gfx_hq_keys = 1;
    type(key_a);
    pump();
    bool host_got_second = false;
    while (x11::EventPtr e = display.wait_event(300)) {
        host_got_second |= (e->response_type & 0x7f) == XCB_KEY_PRESS;
    }
    EXPECT_FALSE(host_got_second) << "keys the dialog takes stay with the editor";
}

TEST_F(ViewInputX11, DroppedFilePathReachesTheProgramAtOnce) {
    std::vector<std::string> seen;
    double seen_x = -1;
    program->gfx_section = [&](TestProgram& p) {
        std::string path;
        for (int32_t i = 0; get_dropped_file(*p.gfx, i, &path); ++i) seen.push_back(path);
        if (!seen.empty()) {
            seen_x = p.mouse_x;
            get_dropped_file(*p.gfx, -1, nullptr);  // taken
        }
    };
    open_editor();
    const uint64_t frames_before = view->frames_run();
    x11::XdndSource source(display, window->window_id(), [this] { window->process_events(); });
    source.enter_at({"text/uri-list"}, editor_x + 40, editor_y + 50);
    source.receive();
    source.send("XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    const xcb_client_message_event_t finished = source.receive("file:///tmp/%D0%B1%D0%B0%D1%81.wav\r\n");
    EXPECT_EQ(finished.data.data32[1] & 1, 1u);
    EXPECT_EQ(seen, (std::vector<std::string>{"/tmp/\xD0\xB1\xD0\xB0\xD1\x81.wav"}));
    EXPECT_EQ(seen_x, 40);
    EXPECT_GT(view->frames_run(), frames_before) << "the drop runs a frame by itself";
}

TEST_F(ViewInputX11, MenuAnswersItemNumbersAndZeroOnEscape) {
    struct Case {
        std::vector<xcb_keycode_t> keys;
        int32_t chosen;
    };
    const Case cases[] = {
        {{key_down, key_return}, 1},
        {{key_down, key_down, key_down, key_right, key_return}, 3},
        {{key_down, key_escape}, 0},
    };
    open_editor();
    move_to(10, 10);
    click(1);
    pump();
    for (const Case& c : cases) {
        int32_t chosen = -1;
        program->gfx_section = [&](TestProgram& p) {
            if (chosen == -1) chosen = p.gfx->menu_callback("First|Second|>More|Third|<Fourth", 30, 40);
        };
        std::thread player([&] {
            // The menu is up once the pointer is grabbed.
            const xcb_window_t root = display.screen()->root;
            for (int i = 0; i < 300; ++i) {
                std::unique_ptr<xcb_grab_pointer_reply_t, x11::FreeDeleter> reply(xcb_grab_pointer_reply(
                    user, xcb_grab_pointer(user, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                           XCB_NONE, XCB_CURRENT_TIME),
                    nullptr));
                if (reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED) break;
                xcb_ungrab_pointer(user, XCB_CURRENT_TIME);
                xcb_flush(user);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            for (xcb_keycode_t k : c.keys) type(k);
            // A menu still open after the keys would hang the test: close it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            type(key_escape);
            xcb_flush(user);
        });
        view->input.force_frame = true;  // the frame runs at once
        view->tick();
        player.join();
        EXPECT_EQ(chosen, c.chosen);
        pump();  // the closing Escape reaches the editor, not the next menu
    }
}

}  // namespace
}  // namespace jsfx::test
