// The loaded bundle's editor in a host window on a private X server, played
// through XTest as a user plays it: a knob drag reaches the host as one
// gesture and one undo step, the wheel moves a fader, a name typed in a
// Cyrillic layout is stored as UTF-8, and keys go to the host only while no
// text field is open.
//
// Positions are the editor's own at its design size (550 x 440, scale 1).
// Every step waits for what the host or the screen shows, within a bound,
// so a loaded machine only makes the test slower.
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jsfx/preset_file_format.h"
#include "platform/x11/private_display.h"
#include "support/test_paths.h"
#include "vst3/support/hosted_plugin.h"
#include "vst3/support/plug_frame.h"
#include "vst3/support/x11_host.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr auto patience = std::chrono::seconds(10);  // for anything the editor is expected to do
constexpr int quiet_ms = 100;                         // no more events from the editor for this long

// evdev key codes.
constexpr xcb_keycode_t key_a = 38;  // ф in the Russian layout
constexpr xcb_keycode_t key_s = 39;  // ы
constexpr xcb_keycode_t key_shift = 50;
constexpr xcb_keycode_t key_return = 36;

constexpr uint8_t left_button = 1;
constexpr uint8_t wheel_up = 4;
constexpr uint8_t wheel_down = 5;
constexpr uint8_t wheel_left = 6;
constexpr uint8_t wheel_right = 7;

// Host parameter ids: slider n is id n.
constexpr Vst::ParamID attack_id = 2;      // the first knob
constexpr Vst::ParamID input_gain_id = 10;  // the IN fader, -24..24 dB
constexpr Vst::ParamID edit_state_id = 1001;
constexpr double gain_range_db = 48;

struct Point {
    int16_t x, y;
};
constexpr Point first_knob{115, 380};  // the knob strip runs from y 312 to 400
constexpr Point in_fader{32, 230};
constexpr Point save_button{480, 18};  // the header's Save, right of the preset pill
constexpr Point save_as_new_row{400, 63};  // the save menu's second row, under the header
// The name dialog: a box of 340 x 128 in the middle, outlined in its accent
// colour, with its Save button filled with it.
constexpr Point dialog_outline{105, 220};
constexpr Point dialog_save_face{340, 248};
constexpr uint32_t dialog_accent = 0xC9A35C;

// A colour within a step or two of rounding of another.
bool near_colour(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int da = static_cast<int>(a >> shift & 0xff), db = static_cast<int>(b >> shift & 0xff);
        if (std::abs(da - db) > 3) return false;
    }
    return true;
}

// The names stored in the user preset files under `root`: the last cells of
// a file's record are its name, one UTF-8 byte each, ended by 0.
std::vector<std::string> stored_preset_names(const fs::path& root) {
    constexpr uint32_t name_cells = 64;
    constexpr uint32_t most_cells = 4096;
    std::vector<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".orpreset") continue;
        std::vector<double> cells(most_cells);
        const uint32_t count = read_preset_file(it->path().string(), cells.data(), most_cells);
        if (count < name_cells) continue;
        std::string name;
        for (uint32_t i = count - name_cells; i < count && cells[i] >= 1 && cells[i] <= 255; ++i)
            name += static_cast<char>(static_cast<unsigned char>(cells[i]));
        names.push_back(name);
    }
    return names;
}

bool holds(const std::vector<xcb_keycode_t>& keys, xcb_keycode_t key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A user preset folder of one test's own, so a name saved by an earlier test
// in the process is never taken for this one's. It replaces the process-wide
// one the test host sets up, for the test's lifetime.
class OwnPresetFolder {
public:
    OwnPresetFolder() {
        isolate_user_folders();
        previous_ = std::getenv("ORLUND_PRESETS_DIR");  // set by the isolation
        setenv("ORLUND_PRESETS_DIR", folder_.str().c_str(), 1);
    }
    ~OwnPresetFolder() { setenv("ORLUND_PRESETS_DIR", previous_.c_str(), 1); }
    OwnPresetFolder(const OwnPresetFolder&) = delete;
    OwnPresetFolder& operator=(const OwnPresetFolder&) = delete;
    const fs::path& path() const { return folder_.path(); }

private:
    TempDir folder_;
    std::string previous_;
};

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
        ASSERT_TRUE(frame.run_until([&] { return editor_shown(); }, patience)) << "the editor never drew itself";
    }
    void TearDown() override {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
        }
    }

    // The editor's window, once the server knows it.
    uint32_t editor_window() {
        if (!editor_) {
            const std::vector<uint32_t> children = host->children();
            if (!children.empty()) editor_ = children[0];
        }
        return editor_;
    }
    bool editor_shown() {
        const uint32_t window = editor_window();
        const std::optional<uint32_t> corner = window ? host->pixel(window, 0, 0) : std::nullopt;
        return corner && *corner != 0xffffff;  // not the host window's white any more
    }
    std::optional<uint32_t> pixel(Point at) { return host->pixel(editor_window(), at.x, at.y); }
    bool dialog_shown() {
        const std::optional<uint32_t> outline = pixel(dialog_outline), face = pixel(dialog_save_face);
        return outline && face && near_colour(*outline, dialog_accent) && near_colour(*face, dialog_accent);
    }

    // The editor window's top-left corner on the screen.
    Point editor_origin() {
        std::unique_ptr<xcb_translate_coordinates_reply_t, x11::FreeDeleter> origin(xcb_translate_coordinates_reply(
            display.connection(),
            xcb_translate_coordinates(display.connection(), editor_window(), display.screen()->root, 0, 0), nullptr));
        return origin ? Point{origin->dst_x, origin->dst_y} : Point{0, 0};
    }

    void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0) {
        xcb_test_fake_input(display.connection(), type, detail, XCB_CURRENT_TIME,
                            type == XCB_MOTION_NOTIFY ? display.screen()->root : XCB_NONE, x, y, 0);
        xcb_flush(display.connection());
    }
    // The pointer to `at` in the editor's coordinates (which may lie outside it).
    void move_to(Point at) {
        const Point origin = editor_origin();
        fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(origin.x + at.x), static_cast<int16_t>(origin.y + at.y));
        settle();
    }
    void press(uint8_t button) {
        fake(XCB_BUTTON_PRESS, button);
        settle();
    }
    void release(uint8_t button) {
        fake(XCB_BUTTON_RELEASE, button);
        settle();
    }
    void click(uint8_t button) {
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
        settle();
    }
    void type(xcb_keycode_t key) {
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
    }

    // Lets the editor read what the server sent it and run a frame after
    // each batch, until its socket stays quiet for a while.
    void settle() {
        display.sync();
        const auto end = TestPlugFrame::Clock::now() + patience;
        while (frame.pump_events(quiet_ms) > 0 && TestPlugFrame::Clock::now() < end) frame.fire_timers();
        frame.fire_timers();
    }
    bool wait_for(const std::function<bool()>& done) { return frame.run_until(done, patience); }

    // The keys (evdev codes) that reached the host's window since the last
    // call, waiting for `awaited` when it is not 0.
    std::vector<xcb_keycode_t> keys_at_host(xcb_keycode_t awaited = 0) {
        display.sync();
        std::vector<xcb_keycode_t> keys;
        const auto end = std::chrono::steady_clock::now() + patience;
        for (;;) {
            const bool waiting = awaited != 0 && !holds(keys, awaited) && std::chrono::steady_clock::now() < end;
            const x11::EventPtr e = display.wait_event(waiting ? 100 : 0);
            if (!e) {
                if (waiting) continue;
                return keys;
            }
            const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(*e);
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS && key.event == host->parent()) keys.push_back(key.detail);
        }
    }
    // The host listens for keys on its window, as a host's shortcuts do.
    void host_listens_for_keys() {
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_change_window_attributes(display.connection(), host->parent(), XCB_CW_EVENT_MASK, &mask);
        display.sync();
    }

    // "performEdit 2" and the like, as RecordingComponentHandler::summary writes them.
    static std::string call(const char* name, Vst::ParamID id) { return std::string(name) + " " + std::to_string(id); }
    static long count(const Lines& lines, const std::string& line) {
        return std::count(lines.begin(), lines.end(), line);
    }
    static ptrdiff_t first(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    }
    static ptrdiff_t last(const Lines& lines, const std::string& line) {
        return lines.rend() - std::find(lines.rbegin(), lines.rend(), line) - 1;
    }

    TempDir prefs;
    OwnPresetFolder presets;  // before the plug-in, which reads the setting
    x11::PrivateDisplay display;
    PluginModule module;
    HostedPlugin plugin{module};
    RecordingComponentHandler& handler = plugin.handler;
    std::unique_ptr<X11Host> host;
    TestPlugFrame frame;
    IPtr<IPlugView> view;

private:
    uint32_t editor_ = 0;
};

TEST_F(EditorInputInHost, KnobDragIntoTheHostWindowIsOneHostGestureAndOneUndoStep) {
    move_to(first_knob);
    handler.calls.clear();
    press(left_button);
    // Down, past the editor's bottom edge into the host's window: the drag
    // goes on there and takes the knob to its minimum.
    for (int16_t y : {390, 398, 430, 480, 540}) move_to({first_knob.x, y});
    EXPECT_TRUE(wait_for([&] { return handler.last_performed(attack_id) == 0.0; }))
        << "Attack last sent as " << handler.last_performed(attack_id);
    release(left_button);
    ASSERT_TRUE(wait_for([&] {
        const Lines calls = handler.summary();
        return count(calls, call("endEdit", attack_id)) > 0 && count(calls, call("performEdit", edit_state_id)) > 0;
    })) << "the gesture never ended";
    settle();

    const Lines calls = handler.summary();
    const std::string begin = call("beginEdit", attack_id), perform = call("performEdit", attack_id),
                      end = call("endEdit", attack_id), undo_step = call("performEdit", edit_state_id);
    EXPECT_EQ(count(calls, begin), 1) << "one gesture for the whole drag";
    EXPECT_EQ(count(calls, end), 1);
    EXPECT_GE(count(calls, perform), 2);
    EXPECT_LT(first(calls, begin), first(calls, perform));
    EXPECT_LT(last(calls, perform), first(calls, end));
    EXPECT_EQ(count(calls, undo_step), 1) << "one undo step for the whole drag";
    EXPECT_GT(first(calls, undo_step), last(calls, perform)) << "the step is taken at the release";
}

TEST_F(EditorInputInHost, WheelNotchesOverTheFaderMoveItAndHorizontalOnesDoNot) {
    const auto gain_is = [&](double db) {
        return [&, db] {
            return std::fabs(handler.last_performed(input_gain_id) - (db + gain_range_db / 2) / gain_range_db) < 1e-9;
        };
    };
    move_to(in_fader);
    // Half a decibel a notch; the horizontal buttons in between move nothing.
    for (uint8_t button : {wheel_up, wheel_left, wheel_left, wheel_right, wheel_up}) click(button);
    EXPECT_TRUE(wait_for(gain_is(1.0))) << "IN last sent as " << handler.last_performed(input_gain_id);
    settle();
    EXPECT_TRUE(gain_is(1.0)()) << "IN last sent as " << handler.last_performed(input_gain_id);

    click(wheel_down);
    EXPECT_TRUE(wait_for(gain_is(0.5))) << "IN last sent as " << handler.last_performed(input_gain_id);
}

TEST_F(EditorInputInHost, CyrillicNamesTypedIntoTheNameDialogAreStoredAsUtf8AndStayFromTheHost) {
    const auto stored = [&](const std::string& name) {
        return [&, name] {
            const std::vector<std::string> names = stored_preset_names(presets.path());
            return std::find(names.begin(), names.end(), name) != names.end();
        };
    };
    host_listens_for_keys();
    move_to(save_button);
    click(left_button);  // a fresh instance has no user preset: Save asks for a new one's name
    ASSERT_TRUE(wait_for([&] { return dialog_shown(); })) << "the name dialog did not open";

    ASSERT_TRUE(display.run_tool({"setxkbmap", "-layout", "ru"}));
    fake(XCB_KEY_PRESS, key_shift);
    type(key_a);
    fake(XCB_KEY_RELEASE, key_shift);
    type(key_s);
    type(key_return);
    const std::string first_name = "\xD0\xA4\xD1\x8B";  // "Фы"
    EXPECT_TRUE(wait_for(stored(first_name)))
        << "stored names: " << testing::PrintToString(stored_preset_names(presets.path()));
    // (Shift alone types no character: it goes on like any key the program cannot take.)
    const std::vector<xcb_keycode_t> passed_on = keys_at_host();
    for (xcb_keycode_t key : {key_a, key_s, key_return})
        EXPECT_FALSE(holds(passed_on, key)) << "key " << int(key) << " reached the host";

    // The dialog closed with the save: keys go to the host again.
    EXPECT_TRUE(wait_for([&] { return !dialog_shown(); }));
    type(key_a);
    settle();
    EXPECT_TRUE(holds(keys_at_host(key_a), key_a));

    // With that user preset current, Save offers a menu; its "Save as new"
    // row asks for another name.
    const std::optional<uint32_t> under_menu = pixel(save_as_new_row);
    click(left_button);
    ASSERT_TRUE(wait_for([&] { return pixel(save_as_new_row) != under_menu; })) << "the save menu did not open";
    move_to(save_as_new_row);
    click(left_button);
    ASSERT_TRUE(wait_for([&] { return dialog_shown(); })) << "the name dialog did not open again";
    type(key_s);
    type(key_a);
    type(key_return);
    const std::string second_name = "\xD1\x8B\xD1\x84";  // "ыф"
    EXPECT_TRUE(wait_for(stored(second_name)))
        << "stored names: " << testing::PrintToString(stored_preset_names(presets.path()));
    EXPECT_TRUE(stored(first_name)()) << "the first preset stays";
}

TEST_F(EditorInputInHost, KeysReachTheHostWindowWhileNoTextFieldIsOpen) {
    host_listens_for_keys();
    move_to({3, 3});  // a corner away from the controls
    click(left_button);  // the click takes the keyboard focus
    type(key_a);
    settle();
    EXPECT_TRUE(holds(keys_at_host(key_a), key_a));
}

}  // namespace
}  // namespace jsfx::test
