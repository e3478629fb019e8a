// The editor on a real X server (an Xvfb of each test's own): embedded into
// a host window, driven by the plug frame's run loop, showing the
// framebuffer pixel for pixel, resized by the program's requests, and
// failing cleanly when the display, the parent or the run loop is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "support/private_xvfb.h"
#include "vst3/editor.h"
#include "vst3/support/plug_frame.h"
#include "vst3/support/view_rig.h"
#include "vst3/support/x11_host.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;

// Builds on ViewRig, whose controller, program, shared state and mouse_move the tests use, and
// adds a private X server, a host window and a plug frame.
class EditorWindow : public ViewRig {
protected:
    void SetUp() override {
        // Pixels are read back: no other test's window may cover ours.
        server = std::make_unique<PrivateXvfb>();
        // Skips when no display came up or the host cannot open one.
        if (server->display().empty() || !X11Host::display_available()) GTEST_SKIP() << "no X server";
        host = std::make_unique<X11Host>();
    }
    void TearDown() override {
        // The editor is removed and leaves the frame before the host, and with it the parent
        // window, is released.
        close_editor();
        host.reset();
    }
    void close_editor() {
        // removed() and setFrame(nullptr) run only for an existing editor; the reference is
        // dropped either way.
        if (editor) {
            editor->removed();
            editor->setFrame(nullptr);
        }
        editor = nullptr;
    }

    void open(int32_t width = 550, int32_t height = 440) {
        editor = owned(new vst3::Editor(controller, width, height));
        // Registers the view on the controller as its open editor, which the release test checks
        // is cleared.
        controller.open_editor = editor;
        editor->setFrame(&frame);
        ASSERT_NE(host->parent_handle(), nullptr);
        // A fresh editor must not count as open before attached() is called.
        ASSERT_FALSE(editor->is_open());
        ASSERT_EQ(editor->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    }

    // The framebuffer as the screen should show it.
    std::vector<uint32_t> framebuffer_rgb() {
        // Reads rows through framebuffer_row_span, which the framebuffer uses as its stride, and
        // keeps only the low 24 bits, since the window's pixels carry no alpha.
        const GfxContext& gfx = shared->gfx;
        std::vector<uint32_t> rgb;
        for (int32_t y = 0; y < gfx.framebuffer_height(); ++y)
            for (int32_t x = 0; x < gfx.framebuffer_width(); ++x)
                rgb.push_back(const_cast<GfxContext&>(gfx).framebuffer_bits()[y * gfx.framebuffer_row_span() + x] &
                              0xffffff);
        return rgb;
    }

    // The editor window's pixels once the server has caught up (or the
    // last ones read after a second).
    std::vector<uint32_t> window_pixels_when(const std::vector<uint32_t>& expected) {
        std::vector<uint32_t> got;
        for (int i = 0; i < 100; ++i) {
            frame.pump_events();
            // The window is read at the framebuffer's current size, so after a resize it compares
            // the new size.
            got = host->pixels(editor->window_id(), shared->gfx.framebuffer_width(), shared->gfx.framebuffer_height());
            if (got == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return got;
    }

    // A picture every row and column of which differs.
    void draw_pattern() {
        // Red is x*7, green y*5 and blue x^y, each masked to a byte, with alpha 0x7f; at (1,2)
        // this gives 0x7f070a03, so a shifted, flipped or swapped copy fails the comparison.
        program->gfx_section = [this](TestProgram&) {
            const int32_t w = shared->gfx.framebuffer_width(), h = shared->gfx.framebuffer_height();
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    program->put_pixel(x, y, 0x7f000000u | ((x * 7) & 0xff) << 16 | ((y * 5) & 0xff) << 8 | ((x ^ y) & 0xff));
        };
    }

    std::unique_ptr<PrivateXvfb> server;
    std::unique_ptr<X11Host> host;
    TestPlugFrame frame;
    IPtr<vst3::Editor> editor;
};

// The parameter is true for the plain transport, chosen by setting JSFX_X11_NO_SHM.
class EditorWindowTransport : public EditorWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(EditorWindowTransport, TheWindowShowsTheFramebufferPixelForPixel) {
    const bool plain = GetParam();
    // The variable needs to hold only while open() runs; it is cleared right after so later tests
    // see shared memory again.
    if (plain) setenv("JSFX_X11_NO_SHM", "1", 1);
    else unsetenv("JSFX_X11_NO_SHM");
    draw_pattern();
    open();
    unsetenv("JSFX_X11_NO_SHM");
    // Exactly one child: the editor's own window.
    ASSERT_EQ(host->children(), std::vector<uint32_t>{editor->window_id()});
    EXPECT_EQ(host->geometry(editor->window_id()).width, 550);
    EXPECT_EQ(frame.timers.size(), 2u) << "the view's frames and the controller's timer";
    // The first timer runs the view's frames every 16 ms.
    EXPECT_EQ(frame.timers[0].interval_ms, 16u);
    // One event handler on the run loop for the editor's X connection.
    EXPECT_EQ(frame.handlers.size(), 1u);

    // The first frame draws the pattern into the framebuffer.
    frame.fire_timers();
    ASSERT_EQ(shared->gfx.framebuffer_width(), 550);
    const std::vector<uint32_t> expected = framebuffer_rgb();
    EXPECT_TRUE(window_pixels_when(expected) == expected);

    // Covered and uncovered: the Expose brings the picture back without a frame.
    const uint64_t frames = editor->view()->frames_run();
    host->unmap_map(editor->window_id());
    EXPECT_TRUE(window_pixels_when(expected) == expected);
    EXPECT_EQ(editor->view()->frames_run(), frames);
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryAndPlain, EditorWindowTransport, ::testing::Values(false, true));

TEST_F(EditorWindow, AScaleRequestResizesThroughTheHostOrByItselfWhenRefused) {
    for (const bool refuse : {false, true}) {
        frame.refuse_resize = refuse;
        frame.resize_requests.clear();
        // Cleared before open() so no setup frame asks for a scale.
        program->gfx_section = {};
        open();
        // The next frame asks for zoom 1.25: 550x440 becomes 687.5 (688) by 550.
        program->gfx_section = [this](TestProgram&) { program->gfx_zoom_req = 1.25; };
        frame.fire_timers();
        ASSERT_EQ(frame.resize_requests.size(), 1u) << refuse;
        EXPECT_EQ(frame.resize_requests[0].width, 688);
        EXPECT_EQ(frame.resize_requests[0].height, 550);
        ViewRect size;
        editor->getSize(&size);
        EXPECT_EQ(size.getWidth(), 688);
        EXPECT_EQ(size.getHeight(), 550);
        // Whether the frame grants or refuses, the X window, the view and getSize all end at
        // 688x550.
        EXPECT_EQ(host->geometry(editor->window_id()).width, 688);
        EXPECT_EQ(editor->view()->width(), 688);
        // Cleared so the following frame draws without asking again.
        program->gfx_section = {};
        frame.fire_timers();
        EXPECT_EQ(shared->gfx.framebuffer_width(), 688) << "the next frame draws at the new size";
        close_editor();
    }
}

TEST_F(EditorWindow, SizeRulesAndPlatformTypes) {
    // Asked for 100x100, below the minimum.
    editor = owned(new vst3::Editor(controller, 100, 100));
    ViewRect size;
    editor->getSize(&size);
    // Raised to the minimum 275x220 on construction.
    EXPECT_EQ(size.getWidth(), 275) << "never opened below the minimum";
    EXPECT_EQ(size.getHeight(), 220);
    ViewRect small(0, 0, 100, 100), fine(10, 10, 310, 240);
    EXPECT_EQ(editor->checkSizeConstraint(&small), kResultOk);
    EXPECT_EQ(small.getWidth(), 275);
    EXPECT_EQ(small.getHeight(), 220);
    EXPECT_EQ(editor->checkSizeConstraint(&fine), kResultOk);
    // A rect above the minimum keeps its extent, 300x230, and its origin.
    EXPECT_EQ(fine.getWidth(), 300);
    EXPECT_EQ(fine.getHeight(), 230);
    EXPECT_EQ(editor->canResize(), kResultTrue);
    EXPECT_EQ(editor->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(editor->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(editor->isPlatformTypeSupported(kPlatformTypeNSView), kResultFalse);

    IPlugViewContentScaleSupport* scale = nullptr;
    ASSERT_EQ(editor->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)), kResultOk);
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultOk);
    scale->release();
    editor->getSize(&size);
    // The factor doubles the minimum-held size even while no window exists: 275x220 becomes
    // 550x440.
    EXPECT_EQ(size.getWidth(), 550) << "the host's factor scales the closed editor's size";
    EXPECT_EQ(size.getHeight(), 440);
}

TEST_F(EditorWindow, ForwardedKeysAreTakenOnlyWhileTheProgramTakesKeys) {
    editor = owned(new vst3::Editor(controller, 550, 440));
    // Without a window no key is taken.
    EXPECT_EQ(editor->onKeyDown(u'a', 0, 0), kResultFalse) << "closed: nothing takes keys";
    editor->setFrame(&frame);
    ASSERT_EQ(editor->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.fire_timers();
    EXPECT_EQ(editor->onKeyDown(u'a', 0, 0), kResultFalse) << "the host keeps its shortcuts";
    // With gfx_hq_keys set, keys are taken and the typed character reaches the program's input.
    program->gfx_hq_keys = 1;  // a text field is open
    EXPECT_EQ(editor->onKeyDown(u'b', 0, 0), kResultTrue);
    EXPECT_EQ(editor->onKeyUp(u'b', 0, 0), kResultTrue);
    EXPECT_EQ(shared->gfx.typed_chars.back(), 'b');
}

TEST_F(EditorWindow, AttachFailsCleanlyWithoutWhatItNeeds) {
    editor = owned(new vst3::Editor(controller, 550, 440));
    // No plug frame, then a frame without a run loop.
    EXPECT_EQ(editor->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID), kResultFalse);
    // A frame with no run loop, on which the editor cannot place timers or handlers.
    BarePlugFrame bare;
    editor->setFrame(&bare);
    EXPECT_EQ(editor->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID), kResultFalse);
    editor->setFrame(&frame);
    // Another window system, a parent that does not exist, no X server.
    EXPECT_EQ(editor->attached(host->parent_handle(), kPlatformTypeHWND), kResultFalse);
    // A window id no window on the private server was given.
    EXPECT_EQ(editor->attached(reinterpret_cast<void*>(uintptr_t{0x7ffffff}), kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    const std::string display = std::getenv("DISPLAY");
    // A display with no server behind it, so the editor cannot connect.
    setenv("DISPLAY", ":97", 1);
    EXPECT_EQ(editor->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID), kResultFalse);
    // DISPLAY is restored so the final attach and the host reach the private server again.
    setenv("DISPLAY", display.c_str(), 1);
    // None of the failed attaches left a window, a handler or a timer behind.
    EXPECT_TRUE(host->children().empty());
    EXPECT_TRUE(frame.handlers.empty());
    EXPECT_TRUE(frame.timers.empty());
    // And it still opens once everything is there.
    EXPECT_EQ(editor->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    // An editor that is already open refuses a second attach.
    EXPECT_EQ(editor->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID), kResultFalse) << "already open";
}

TEST_F(EditorWindow, AParentThatVanishesLeavesAViewThatDrawsNothing) {
    draw_pattern();
    open();
    frame.fire_timers();
    // The editor's window goes with its parent; frames, events and mouse moves keep coming
    // afterwards.
    host->destroy_parent();
    for (int i = 0; i < 20; ++i) {
        frame.pump_events(10);
        mouse_move(editor->view()->input, i, i);
        frame.fire_timers();
    }
    EXPECT_GE(editor->view()->frames_run(), 2u) << "the program still runs its frames";
    // removed() still succeeds and takes its handlers and timers off the run loop.
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_TRUE(frame.handlers.empty());
    EXPECT_TRUE(frame.timers.empty());
}

TEST_F(EditorWindow, AViewReleasedWithoutRemovedLeavesNothingBehind) {
    open();
    frame.fire_timers();
    editor->setFrame(nullptr);
    // Dropping the last reference has to do what removed() would: clear the controller's open
    // editor, leave the run loop and destroy the window.
    editor = nullptr;  // the last reference: no removed() came first
    EXPECT_EQ(controller.open_editor, nullptr);
    EXPECT_TRUE(frame.handlers.empty());
    EXPECT_TRUE(frame.timers.empty());
    // The window's destruction reaches the server asynchronously, so the host's children are
    // polled for about a second.
    for (int i = 0; i < 100 && !host->children().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(host->children().empty());
}

TEST_F(EditorWindow, TheControllerMayTerminateBeforeTheViewCloses) {
    draw_pattern();
    open();
    frame.fire_timers();
    // The controller ends first; the view then gets a mouse move, a frame and events before it is
    // removed.
    controller.terminate();
    mouse_move(editor->view()->input, 3, 3);
    frame.fire_timers();
    frame.pump_events();
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty());
}

}  // namespace
}  // namespace jsfx::test
