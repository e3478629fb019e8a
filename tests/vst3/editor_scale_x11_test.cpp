// The system scale of the loaded bundle's editor, on an Xvfb of the test's
// own: the host's content scale factor, else the desktop's Xft.dpi, makes
// every size of the editor; the picture is the headless editor's at that
// scale, the About box still marks the user's own size as chosen, and a
// factor that changes while the editor is open resizes it once, from the
// view's next frame.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/x11/desktop_scale.h"
#include "platform/x11/reply.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "support/editor_rig.h"
#include "support/private_xvfb.h"
#include "support/test_paths.h"
#include "vst3/support/hosted_plugin.h"
#include "vst3/support/plug_frame.h"
#include "vst3/support/x11_host.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;

// The editor's size at factor 1; each expected size below is this times the factor, so 1.5 gives
// 825x660, and the first test bounds every size to between 1 and 4 times it.
constexpr int32_t design_width = 550;
constexpr int32_t design_height = 440;
// Factors the tests expect the editor to ignore: like zero and negative ones, they leave the
// design size, and while open they cause no resize.
constexpr float nan_factor = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite_factor = std::numeric_limits<float>::infinity();
// X button number 1, used for both the fake press and the fake release.
constexpr uint8_t left_button = 1;

// Defaulted equality lets EXPECT_EQ compare two sizes, and the stream operator below prints a
// failing one as "550x440".
struct Size {
    int32_t width, height;
    bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.width << "x" << s.height; }

// Only the extent of the view's rect counts; its origin is dropped.
Size size_of(IPlugView& view) {
    ViewRect rect;
    view.getSize(&rect);
    return {rect.getWidth(), rect.getHeight()};
}

// A 1x1 rect is below any size the editor accepts, so checkSizeConstraint grows it to the smallest
// allowed size, which is then the minimum (275x220 at factor 1, per the first test's cases); the
// call's result code is not checked.
Size minimum_of(IPlugView& view) {
    ViewRect rect(0, 0, 1, 1);
    view.checkSizeConstraint(&rect);
    return {rect.getWidth(), rect.getHeight()};
}

// A client of the test's own on the private server: the desktop's resource
// database and the user's pointer.
class Desktop {
public:
    // Connects to whatever DISPLAY names, which the fixture's private server has set by then;
    // root_ is filled only when the connection has no error, so ok() reports failure through a
    // zero root.
    Desktop() : connection_(xcb_connect(nullptr, nullptr)) {
        if (!xcb_connection_has_error(connection_))
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Desktop() { xcb_disconnect(connection_); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Zero root means the connection failed in the constructor.
    bool ok() const { return root_ != 0; }
    // The session's resource database on the root window; null removes it.
    void set_resources(const char* text) {
        // The text is stored as an 8-bit STRING of strlen bytes without the terminating NUL,
        // replacing any earlier database; this is where the editor finds Xft.dpi.
        if (text)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING,
                                8, static_cast<uint32_t>(std::strlen(text)), text);
        else
            xcb_delete_property(connection_, root_, XCB_ATOM_RESOURCE_MANAGER);
        // The property must be on the server before the next create() makes an instance that reads
        // it.
        sync();
    }
    // x and y are relative to the window; they are turned into root coordinates, the pointer is
    // moved there, and button 1 is pressed and released with no window named, so the server
    // delivers the click to whatever window lies under the pointer.
    void click_at(uint32_t window, int32_t x, int32_t y) {
        const x11::Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
        // ASSERT_TRUE in a void member returns from click_at at once, so no input is faked without
        // a translated origin.
        ASSERT_TRUE(origin);
        // The fake motion takes 16-bit root coordinates; a window at root 10,20 clicked at 5,5
        // moves the pointer to 15,25.
        const auto sx = static_cast<int16_t>(origin->dst_x + x), sy = static_cast<int16_t>(origin->dst_y + y);
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, sx, sy, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, left_button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, left_button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The faked events are handled by the server before the test pumps the editor's events or
        // reads pixels.
        sync();
    }

private:
    // A round trip: the server has handled everything sent before.
    void sync() {
        // The reply is awaited and discarded; only the round trip matters.
        const x11::Reply<xcb_get_input_focus_reply_t> done(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    // Stays 0 when the connection failed.
    xcb_window_t root_ = 0;
};

class ScaledEditor : public ::testing::Test {
protected:
    // Runs in the body, after every member including the module exists, but before create() makes
    // any instance, so each instance stores and reads its preferences in the temporary directory
    // the third test inspects.
    ScaledEditor() { setenv("JSFX_PREFERENCES_DIR", prefs.str().c_str(), 1); }
    void SetUp() override {
        // Skips when the private server gave no display or the host cannot open one.
        if (server.display().empty() || !X11Host::display_available()) GTEST_SKIP() << "no X server";
        desktop = std::make_unique<Desktop>();
        ASSERT_TRUE(desktop->ok());
        host = std::make_unique<X11Host>();
    }
    void TearDown() override { close(); }

    // A fresh instance's editor: each controller reads the desktop's scale
    // before its first editor opens, and keeps its scale afterwards.
    IPtr<IPlugView> create() {
        // Each call starts with no view and an empty list of resize requests; the earlier instance
        // is destroyed when the new one replaces it.
        close();
        plugin = std::make_unique<HostedPlugin>(module);
        // owned() takes the reference createView hands back; a null view makes create() return
        // null, which each test asserts against.
        view = owned(plugin->controller()->createView("editor"));
        // The frame is set before any factor or attach so every resize request is logged in
        // frame.resize_requests.
        if (view) view->setFrame(&frame);
        return view;
    }
    // Every factor, ignored ones included, is expected to be answered with kResultOk; the
    // reference queryInterface added is released afterwards.
    void set_factor(float factor) {
        IPlugViewContentScaleSupport* scale = nullptr;
        ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)), kResultOk);
        EXPECT_EQ(scale->setContentScaleFactor(factor), kResultOk);
        scale->release();
    }
    bool attach() { return view->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID) == kResultOk; }
    // Safe to call twice: with no view only the request log is cleared, so each case or test
    // counts requests from zero.
    void close() {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
            view = nullptr;
        }
        frame.resize_requests.clear();
    }
    // Polls the host's children for about a second (100 tries, 10 ms apart) and returns the first
    // one, or 0 if the editor never made a window.
    uint32_t editor_window() {
        for (int i = 0; i < 100; ++i) {
            const std::vector<uint32_t> children = host->children();
            if (!children.empty()) return children[0];
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    // The editor window's pixels once they equal `expected` (or the last ones read after a second).
    std::vector<uint32_t> window_pixels_when(const std::vector<uint32_t>& expected, Size size) {
        // Events are pumped on every try so the editor can answer Expose and map its window before
        // the pixels are read.
        std::vector<uint32_t> got;
        for (int i = 0; i < 100; ++i) {
            frame.pump_events();
            got = host->pixels(editor_window(), size.width, size.height);
            if (got == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return got;
    }
    // Lets the editor read its events and run frames until it stays quiet.
    void settle() {
        // Each round fires the timers only while a pump, given 50 as its wait, handled any event;
        // at most 50 rounds, then one last firing so a frame runs even when no event came.
        for (int i = 0; i < 50 && frame.pump_events(50) > 0; ++i) frame.fire_timers();
        frame.fire_timers();
    }

    PrivateXvfb server;  // first: DISPLAY names it for everything below
    // The directory JSFX_PREFERENCES_DIR points at; the user-scale file is read from it.
    TempDir prefs;
    PluginModule module;
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<HostedPlugin> plugin;
    std::unique_ptr<X11Host> host;
    // Records the run loop's timers and handlers and every resize request the view makes.
    TestPlugFrame frame;
    IPtr<IPlugView> view;
};

// One host factor with the size and minimum it must give the editor before it is attached.
struct FactorCase {
    const char* label;
    float factor;
    Size size;
    Size minimum;
};

TEST_F(ScaledEditor, TheHostsFactorBeforeAttachingMakesEverySize) {
    // Sizes are rounded to whole pixels: 550 times 1.25 is 687.5, giving 688, and the minimum 275
    // times 1.5 is 412.5, giving 413; factors below 1, zero, negative, NaN or infinite all keep
    // the design size, and 100 is held to 4 times it, 2200x1760.
    const FactorCase cases[] = {
        {"double", 2, {1100, 880}, {550, 440}},
        {"one and a half", 1.5f, {825, 660}, {413, 330}},
        {"one and a quarter", 1.25f, {688, 550}, {344, 275}},
        {"below one", 0.5f, {550, 440}, {275, 220}},
        {"zero", 0, {550, 440}, {275, 220}},
        {"negative", -1, {550, 440}, {275, 220}},
        {"not a number", nan_factor, {550, 440}, {275, 220}},
        {"infinite", infinite_factor, {550, 440}, {275, 220}},
        {"far too large", 100, {2200, 1760}, {1100, 880}},
    };
    // Without a resource database the desktop adds no scale, so the host's factor alone decides.
    desktop->set_resources(nullptr);
    for (const FactorCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh instance per case, since an instance keeps the scale its controller first read.
        ASSERT_TRUE(create());
        set_factor(c.factor);
        EXPECT_EQ(size_of(*view), c.size);
        EXPECT_EQ(minimum_of(*view), c.minimum);
        const Size size = size_of(*view);
        // Whatever the factor, the size stays within 1 to 4 times the design size.
        EXPECT_TRUE(size.width >= design_width && size.width <= 4 * design_width) << size;
        EXPECT_TRUE(size.height >= design_height && size.height <= 4 * design_height) << size;
        ASSERT_TRUE(attach());
        // The X window the editor creates on attach must have the size the view reported.
        const X11Host::Geometry window = host->geometry(editor_window());
        EXPECT_EQ((Size{window.width, window.height}), c.size);
        close();
    }
}

struct DesktopCase {
    const char* label;
    // Written to the root window before the instance is created.
    const char* resources;  // null: no resource database
    // Empty when the host never sets a factor.
    std::optional<float> host_factor;
    Size size;
};

TEST_F(ScaledEditor, WithoutTheHostsFactorTheDesktopsScaleCounts) {
    // Xft.dpi 192 doubles the design size and 144 gives one and a half times it; a database
    // without Xft.dpi keeps it, and a host factor of 1 overrides a desktop of 192.
    const DesktopCase cases[] = {
        {"doubled desktop", "Xft.dpi:\t192\nXft.antialias:\t1\n", std::nullopt, {1100, 880}},
        {"no database", nullptr, std::nullopt, {550, 440}},
        {"database without dpi", "Xft.antialias:\t1\n", std::nullopt, {550, 440}},
        {"one and a half", "Xft.dpi: 144\n", std::nullopt, {825, 660}},
        {"the host's factor wins", "Xft.dpi:\t192\n", 1.0f, {550, 440}},
    };
    for (const DesktopCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Must come before create(), since the new controller reads the desktop's scale then and
        // keeps it.
        desktop->set_resources(c.resources);
        ASSERT_TRUE(create());
        if (c.host_factor) set_factor(*c.host_factor);
        EXPECT_EQ(size_of(*view), c.size);
        close();
    }
}

TEST_F(ScaledEditor, AtFactorTwoThePictureIsTheHeadlessEditorsAtZoomTwo) {
    desktop->set_resources(nullptr);
    ASSERT_TRUE(create());
    set_factor(2);
    ASSERT_TRUE(attach());
    // Runs the view's first frame so the window has something to show.
    frame.fire_timers();

    const Size size{1100, 880};
    // The headless rig draws the same program at the same doubled size with an OS scale of 2,
    // giving the picture the window must match.
    EditorRig rig(size.width, size.height);
    rig.os_scale = 2;
    // 0 when JSFX_GFX_EXACT is set to anything at all, else 1.
    rig.program().gfx_hq = std::getenv("JSFX_GFX_EXACT") ? 0 : 1;  // as the processor sets it
    rig.frame();
    ASSERT_EQ(rig.program().gfx_zoom, 2);
    std::vector<uint32_t> expected;
    // Row-major, the order in which the window's pixels are compared.
    for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x) expected.push_back(rig.pixel(x, y));
    EXPECT_TRUE(window_pixels_when(expected, size) == expected) << "the first frame differs from the headless one";

    // The About box marks the user's own 100 % as chosen; 150 % asks for
    // one and a half times the doubled size and stores 1.5.
    Kaltrop_Program& p = rig.program();
    // Clicks the header at pad+2 across and half the header height down; show_about then reads 1.
    rig.click(p.pad + 2, p.head_h / 2);
    ASSERT_EQ(p.show_about, 1);
    // Centre of the i-th pill in the About box's size row: pills are asw wide with 6r between
    // them, so the centre is alang_x + i*(asw+6r) + asw/2, halfway down the row.
    const auto pill = [&](int i) {
        return std::pair{static_cast<int32_t>(p.alang_x + i * (p.asw + 6 * p.r) + p.asw / 2),
                         static_cast<int32_t>(p.asize_y + p.alang_h / 2)};
    };
    // Index 2 is the 100 % pill; index 4 is the one the click below turns into a 1650x1320
    // request.
    const auto [hundred_x, hundred_y] = pill(2);
    const auto [most_x, most_y] = pill(4);
    // Checked on the rig first: tk_acc marks the chosen pill and tk_key the others, so a mismatch
    // in the window below lies in the editor, not in the layout.
    ASSERT_EQ(rig.pixel(hundred_x, hundred_y), static_cast<uint32_t>(p.tk_acc));
    ASSERT_EQ(rig.pixel(most_x, most_y), static_cast<uint32_t>(p.tk_key));

    // The same header spot, now clicked for real in the editor's window through XTest.
    desktop->click_at(editor_window(), static_cast<int32_t>(p.pad + 2), static_cast<int32_t>(p.head_h / 2));
    settle();
    std::optional<uint32_t> chosen, other;
    // Polls up to 100 settles until the 100 % pill shows the accent colour.
    for (int i = 0; i < 100; ++i) {
        chosen = host->pixel(editor_window(), hundred_x, hundred_y);
        other = host->pixel(editor_window(), most_x, most_y);
        if (chosen == static_cast<uint32_t>(p.tk_acc)) break;
        settle();
    }
    EXPECT_EQ(chosen, static_cast<uint32_t>(p.tk_acc)) << "100 % is chosen";
    EXPECT_EQ(other, static_cast<uint32_t>(p.tk_key));

    desktop->click_at(editor_window(), most_x, most_y);
    // Settles up to 50 times, stopping once any resize request appears.
    for (int i = 0; i < 50 && frame.resize_requests.empty(); ++i) settle();
    ASSERT_EQ(frame.resize_requests.size(), 1u);
    // One and a half times the doubled size: 1100x880 times 1.5.
    EXPECT_EQ((Size{frame.resize_requests[0].width, frame.resize_requests[0].height}), (Size{1650, 1320}));
    std::ifstream file(prefs.path() / "Kaltrop-ui-scale.txt");
    std::stringstream stored;
    stored << file.rdbuf();
    // The stored value is the user's own 1.5, not the 3 it makes together with the host's factor
    // of 2.
    EXPECT_EQ(stored.str(), "1.5\n") << "the file keeps the user's own scale";
}

TEST_F(ScaledEditor, AFactorThatChangesWhileOpenResizesOnceFromTheNextFrame) {
    desktop->set_resources(nullptr);
    ASSERT_TRUE(create());
    ASSERT_TRUE(attach());
    frame.fire_timers();
    // No database and no host factor yet, so the open editor starts at the design size.
    ASSERT_EQ(size_of(*view), (Size{550, 440}));

    set_factor(2);
    // The factor is taken during set_factor, but the resize request waits for the view's next
    // frame.
    EXPECT_TRUE(frame.resize_requests.empty()) << "never from inside the host's call";
    frame.fire_timers();
    ASSERT_EQ(frame.resize_requests.size(), 1u);
    EXPECT_EQ((Size{frame.resize_requests[0].width, frame.resize_requests[0].height}), (Size{1100, 880}));
    EXPECT_EQ(size_of(*view), (Size{1100, 880}));
    // The minimum doubles with the factor, from 275x440's half, 275x220, to 550x440.
    EXPECT_EQ(minimum_of(*view), (Size{550, 440}));

    // The same factor again, or factors that are ignored: nothing more.
    for (const float factor : {2.0f, 0.0f, -1.0f, nan_factor, infinite_factor}) set_factor(factor);
    // Three frames give any pending request room to appear.
    for (int i = 0; i < 3; ++i) frame.fire_timers();
    EXPECT_EQ(frame.resize_requests.size(), 1u);

    // Back to 1: one more request, and the size is the design size again.
    set_factor(1);
    frame.fire_timers();
    ASSERT_EQ(frame.resize_requests.size(), 2u);
    // One more request, back to the design size.
    EXPECT_EQ((Size{frame.resize_requests[1].width, frame.resize_requests[1].height}), (Size{550, 440}));
}

TEST_F(ScaledEditor, ARememberedSizeFollowsTheScale) {
    desktop->set_resources(nullptr);
    ASSERT_TRUE(create());
    set_factor(2);
    ASSERT_TRUE(attach());
    // A host-side drag to 1200x900 at factor 2.
    ViewRect dragged(0, 0, 1200, 900);
    ASSERT_EQ(view->onSize(&dragged), kResultTrue);
    view->removed();  // the same instance opens its next editor
    view->setFrame(nullptr);
    // A second view from the same controller, with no new instance, so the instance's factor and
    // remembered size carry over.
    view = owned(plugin->controller()->createView("editor"));
    ASSERT_TRUE(view);
    view->setFrame(&frame);
    EXPECT_EQ(size_of(*view), (Size{1200, 900})) << "the instance keeps the host's factor";
    set_factor(1);
    // The remembered 1200x900 at factor 2 becomes 600x450 at factor 1.
    EXPECT_EQ(size_of(*view), (Size{600, 450}));
}

struct DpiCase {
    const char* label;
    const char* resources;
    // Empty when xft_dpi must find no usable value.
    std::optional<double> dpi;
};

TEST(DesktopDpi, ReadsXftDpiAsToolkitsDo) {
    // Blanks and tabs around the name and value are allowed and fractions are kept; when the name
    // appears twice the later one counts; other names, non-numbers, trailing letters, zero and
    // negatives give no value.
    const DpiCase cases[] = {
        {"tab after the colon", "Xft.dpi:\t192\n", 192},
        {"blanks around", "  Xft.dpi :  120  \n", 120},
        {"fraction", "Xft.dpi: 144.5", 144.5},
        {"among others", "Xcursor.size:\t24\nXft.dpi:\t96\nXft.hinting:\t1\n", 96},
        {"the later entry wins", "Xft.dpi: 96\nXft.dpi: 192\n", 192},
        {"missing", "Xft.antialias:\t1\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"another name", "Xft.dpiX: 192\n*dpi: 192\n", std::nullopt},
        {"not a number", "Xft.dpi: big\n", std::nullopt},
        {"trailing letters", "Xft.dpi: 192dpi\n", std::nullopt},
        {"zero", "Xft.dpi: 0\n", std::nullopt},
        {"negative", "Xft.dpi: -96\n", std::nullopt},
    };
    for (const DpiCase& c : cases) EXPECT_EQ(x11::xft_dpi(c.resources), c.dpi) << c.label;
}

}  // namespace
}  // namespace jsfx::test
