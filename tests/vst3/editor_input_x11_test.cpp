// The loaded bundle's editor in a host window on a private X server, played
// through XTest: what the user does in it reaches the program, and keys the
// program does not take reach the host.
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <thread>

#include "platform/x11/private_display.h"
#include "support/test_paths.h"
#include "vst3/support/hosted_plugin.h"
#include "vst3/support/plug_frame.h"
#include "vst3/support/x11_host.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;

constexpr xcb_keycode_t key_a = 38;  // evdev

class EditorInputInHost : public ::testing::Test {
protected:
    EditorInputInHost() { setenv("JSFX_PREFERENCES_DIR", prefs.str().c_str(), 1); }

    void SetUp() override {
        if (!display.ok()) GTEST_SKIP() << display.error();
        setenv("DISPLAY", display.name().c_str(), 1);  // the host and the editor both use it
        host = std::make_unique<X11Host>(800, 600);
        view = owned(plugin.controller()->createView("editor"));
        ASSERT_TRUE(view);
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    }
    void TearDown() override {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
        }
    }

    // Lets the editor read its events and run a frame.
    void settle() {
        display.sync();
        for (int i = 0; i < 5; ++i) {
            frame.pump_events(20);
            frame.fire_timers();
        }
    }

    // The editor window's top-left corner on the screen.
    std::pair<int16_t, int16_t> editor_origin() {
        std::vector<uint32_t> children;
        for (int i = 0; i < 100 && children.empty(); ++i) {
            children = host->children();
            if (children.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (children.empty()) return {0, 0};
        std::unique_ptr<xcb_translate_coordinates_reply_t, x11::FreeDeleter> origin(xcb_translate_coordinates_reply(
            display.connection(),
            xcb_translate_coordinates(display.connection(), children[0], display.screen()->root, 0, 0), nullptr));
        return origin ? std::pair<int16_t, int16_t>{origin->dst_x, origin->dst_y} : std::pair<int16_t, int16_t>{0, 0};
    }

    void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0) {
        xcb_test_fake_input(display.connection(), type, detail, XCB_CURRENT_TIME,
                            type == XCB_MOTION_NOTIFY ? display.screen()->root : XCB_NONE, x, y, 0);
    }

    TempDir prefs;
    x11::PrivateDisplay display;
    PluginModule module;
    HostedPlugin plugin{module};
    std::unique_ptr<X11Host> host;
    TestPlugFrame frame;
    IPtr<IPlugView> view;
};

TEST_F(EditorInputInHost, KeysReachTheHostWindowWhileNoTextFieldIsOpen) {
    // The host listens for keys on its window, as a host's shortcuts do.
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
    xcb_change_window_attributes(display.connection(), host->parent(), XCB_CW_EVENT_MASK, &mask);
    settle();
    const auto [x, y] = editor_origin();
    fake(XCB_MOTION_NOTIFY, 0, x + 3, y + 3);  // a corner away from the controls
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);  // the click takes the keyboard focus
    settle();
    fake(XCB_KEY_PRESS, key_a);
    fake(XCB_KEY_RELEASE, key_a);
    settle();

    bool host_got_key = false;
    while (x11::EventPtr e = display.wait_event(500)) {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(*e);
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS && key.event == host->parent() && key.detail == key_a) {
            host_got_key = true;
        }
    }
    EXPECT_TRUE(host_got_key);
}

}  // namespace
}  // namespace jsfx::test
