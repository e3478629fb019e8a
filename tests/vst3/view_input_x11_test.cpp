// The editor window's input paths that the effect's own script never takes,
// on a private X server: XTest and a test drag source play the user on a
// real editor window whose input sink drives a view over a small program of
// the test's own (a drop target and a menu button). The effect's editor
// itself is played in editor_input_x11_test.cpp.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xtest.h>

#include <thread>

#include "jsfx/gfx/builtins/input.h"
#include "platform/x11/editor_window.h"
#include "platform/x11/input_sink.h"
#include "platform/x11/private_display.h"
#include "platform/x11/xdnd_source.h"
#include "vst3/support/view_rig.h"

namespace jsfx::test {
namespace {

// evdev key codes.
constexpr xcb_keycode_t key_a = 38;
constexpr xcb_keycode_t key_escape = 9;
constexpr xcb_keycode_t key_return = 36;
constexpr xcb_keycode_t key_down = 116;
constexpr xcb_keycode_t key_right = 114;

constexpr int16_t editor_x = 20;  // the editor's place in the host window
constexpr int16_t editor_y = 30;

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

    // Reads the editor's events for a while, then runs a frame.
    void pump() {
        xcb_flush(user);
        free(xcb_get_input_focus_reply(user, xcb_get_input_focus(user), nullptr));
        for (int round = 0; round < 6; ++round) {
            pollfd pfd{window ? window->fd() : -1, POLLIN, 0};
            poll(&pfd, 1, 10);
            if (window) window->process_events();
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

TEST_F(ViewInputX11, KeyReadOffTheSocketDuringAFrameIsHandledAfterIt) {
    uint32_t colour = 0;
    program->gfx_section = [&](TestProgram& p) { static_cast<ViewTestProgram&>(p).fill(++colour); };
    open_editor();
    if (!window->uses_shared_memory()) GTEST_SKIP() << "the frame's round trip comes with shared memory";
    move_to(10, 10);
    click(1);  // the click takes the keyboard focus
    pump();
    shared->gfx.typed_chars.clear();

    // The key waits on the editor's socket; the frame's present makes a round
    // trip, which reads it into the connection's queue, and the socket never
    // reports it again.
    type(key_a);
    xcb_flush(user);
    free(xcb_get_input_focus_reply(user, xcb_get_input_focus(user), nullptr));
    pollfd pfd{window->fd(), POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 2000), 1);
    view->tick();
    EXPECT_EQ(shared->gfx.typed_chars.size(), 1u) << "the key reached the view with the tick";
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
