// The view's frame loop without a window: frame timing, the idle skip, the
// repaint rule, interactions as undo steps, the script's requests, scale,
// menus, and what closing leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "jsfx/gmem.h"
#include "vst3/support/view_rig.h"
#include "vst3/ui_scale.h"

namespace jsfx::test {
namespace {

using Lines = std::vector<std::string>;

TEST(FrameTiming, RateGivesPeriodAndIdleSkip) {
    struct Case {
        int32_t rate;
        uint32_t period_ms;
        int32_t skip_period;
    };
    // The cases expect the period as 1000/rate truncated (60 gives 16 ms, 5 gives 200 ms) and a
    // skip of a tenth of the rate, at least one. A zero or negative rate acts as 30 (33 ms, skip
    // 3), and 200 expects 8 ms with a skip of 12.
    for (const Case& c : {Case{0, 33, 3}, Case{-5, 33, 3}, Case{60, 16, 6}, Case{200, 8, 12}, Case{5, 200, 1}}) {
        const vst3::FrameTiming t = vst3::frame_timing(c.rate);
        EXPECT_EQ(t.period_ms, c.period_ms) << c.rate;
        EXPECT_EQ(t.skip_period, c.skip_period) << c.rate;
    }
}

class ViewFrame : public ViewRig {};

// Each tick is one timer firing; the section counts frames and fills a constant colour, so only
// the first frame changes pixels.
TEST_F(ViewFrame, AnUnchangingEditorRunsGfxEverySixthTickUntilSomethingChanges) {
    int runs = 0;
    program->gfx_section = [&](TestProgram&) {
        ++runs;
        program->fill(0xff336699);
    };
    open_view();
    ticks(4);  // the first frame changes the picture, three more do not
    EXPECT_EQ(runs, 4);
    // Twelve idle ticks add only two frames.
    ticks(12);
    EXPECT_EQ(runs, 6) << "idle: one frame per six ticks";

    for (int i = 0; i < 3; ++i) {  // a moving mouse runs every tick
        mouse_move(view->input, 10 + i, 20);
        view->tick();
    }
    EXPECT_EQ(runs, 9);
    ticks(3);
    EXPECT_EQ(runs, 9) << "still without a pixel change: idle again";
    // A slider change ends the idle skip at once, without any input.
    program->slider_var(3) = 0.5;  // a slider moved by the host or the audio side
    view->tick();
    EXPECT_EQ(runs, 10);
}

TEST_F(ViewFrame, TheWindowIsRepaintedOnlyWhenPixelsChanged) {
    uint32_t color = 0xff102030;
    program->gfx_section = [&](TestProgram&) { program->fill(color); };
    open_view(40, 30);
    view->tick();
    EXPECT_EQ(platform.changed_presents, 1);
    ASSERT_EQ(platform.shown.size(), 40u * 30u);
    EXPECT_EQ(platform.shown[0], color);

    // presents counts every present, so it stays at 1 while frames draw identical pixels.
    ticks(2);  // drawn again, same pixels
    EXPECT_EQ(platform.presents, 1);

    color = 0xff405060;
    // A mouse move forces a frame, so the new colour is drawn and presented.
    mouse_move(view->input, 1, 1);
    view->tick();
    EXPECT_EQ(platform.changed_presents, 2);
    EXPECT_EQ(platform.shown[40 * 30 - 1], color);

    program->gfx_section = {};  // a frame that draws nothing keeps the picture
    mouse_move(view->input, 2, 2);
    view->tick();
    EXPECT_EQ(platform.presents, 2);

    view->draw();  // an expose shows the kept picture without a new copy
    EXPECT_EQ(platform.presents, 3);
    EXPECT_EQ(platform.changed_presents, 2);
}

TEST_F(ViewFrame, TheWindowIsToldWhichRowsChangedSinceItLastShowedThePicture) {
    using Bands = std::vector<std::pair<int32_t, int32_t>>;
    std::vector<int32_t> marked_rows;
    // Each frame fills one colour and marks column 7 in the listed rows. Moving the mouse to a new
    // x each time forces the frame to run.
    program->gfx_section = [&](TestProgram&) {
        program->fill(0xff102030);
        for (int32_t y : marked_rows) program->put_pixel(7, y, 0xffffffff);
    };
    const auto frame_with = [&](std::vector<int32_t> rows) {
        marked_rows = std::move(rows);
        mouse_move(view->input, static_cast<double>(platform.presents), 1);
        view->tick();
    };
    open_view(40, 30);
    view->tick();
    EXPECT_EQ(platform.bands, (Bands{{0, 30}})) << "a new picture changes every row";

    frame_with({3, 4, 9, 29});
    // Rows 3 and 4 merge into one band (3, 2), while 9 and 29 stand alone.
    EXPECT_EQ(platform.bands, (Bands{{3, 2}, {9, 1}, {29, 1}}));
    frame_with({3, 9, 29});
    // Only row 4 went back to the fill colour, so it is the only band.
    EXPECT_EQ(platform.bands, (Bands{{4, 1}}));
    EXPECT_EQ(platform.shown[4 * 40 + 7], 0xff102030u);
    EXPECT_EQ(platform.shown[3 * 40 + 7], 0xffffffffu);

    // Frames the window missed add up until it shows the picture again.
    view->set_platform(nullptr);
    // With no platform these two frames present nothing, so the window still shows marks in rows
    // 3, 9 and 29.
    frame_with({3, 9, 20, 29});
    frame_with({3, 9, 20, 25, 29});
    view->set_platform(&platform);
    frame_with({1, 3, 9, 20, 25, 29});
    // Bands compare against what was last shown, so rows 20 and 25, changed in missed frames,
    // appear together with the new row 1.
    EXPECT_EQ(platform.bands, (Bands{{1, 1}, {20, 1}, {25, 1}}));

    view->draw();  // an expose: nothing changed since
    EXPECT_TRUE(platform.bands.empty());
    frame_with({1, 3, 9, 20, 25, 29});
    // There are four changed presents so far: the first frame, two marked frames and the frame
    // after reattaching.
    EXPECT_EQ(platform.changed_presents, 4) << "same pixels, no present";
}

TEST_F(ViewFrame, AClickBetweenTwoFramesReachesTheScriptOnceAndBecomesOneUndoStep) {
    std::vector<double> caps;
    // The section records mouse_cap each frame; on a left click it moves slider 2 and sets bit 1
    // of the automation mask.
    program->gfx_section = [&](TestProgram& p) {
        caps.push_back(p.mouse_cap);
        if (static_cast<int>(p.mouse_cap) & 1) {
            p.slider_var(2) = 0.25;
            p.automate_mask[0] |= uint64_t{1} << 1;
        }
    };
    open_view();
    view->tick();
    handler.calls.clear();
    platform.modifiers = platform::modifier_shift;
    mouse_down(view->input, 5, 5, vst3::MouseButton::left);
    mouse_up(view->input, 5, 5, vst3::MouseButton::left);
    ticks(2);
    // Frames see 0 before the click and 1|8 (left plus shift as 8) for the click. After that they
    // see only 8, since the click is cleared but shift is still held.
    EXPECT_EQ(caps, (std::vector<double>{0, 1 | 8, 8}));
    EXPECT_FALSE(view->interaction_open);
    EXPECT_EQ(shared->current_edit, 1);
    EXPECT_TRUE(shared->edit_history.contains(0));
    // The whole interaction is one group edit wrapping both parameter edits, and the undo history
    // gains entry 0.
    EXPECT_EQ(handler.summary(),
              (Lines{"startGroupEdit", "beginEdit 2", "performEdit 2", "beginEdit 1001", "performEdit 1001",
                     "endEdit 1001", "setDirty 1", "endEdit 2", "finishGroupEdit"}));
}

TEST_F(ViewFrame, AWheelOrKeyWithoutChangeStoresNoUndoStep) {
    open_view();
    view->tick();
    mouse_wheel(view->input, 3, 3, 1, vst3::WheelDirection::normal);
    view->tick();
    // One wheel notch reaches the script as 120; with no parameter change, no edit is opened or
    // stored.
    EXPECT_EQ(program->mouse_wheel, 120);
    EXPECT_FALSE(view->interaction_open);
    EXPECT_EQ(shared->current_edit, 0);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(ViewFrame, AWindowScaleRequestIsServedOnceAndRemembered) {
    struct Case {
        double request;
        double stored;
        int32_t width, height;
        const char* file;
    };
    // Sizes are the design size times the stored scale, rounded: 550×1.25 = 687.5 gives 688, and
    // 440×0.75 gives 330. A request of 3 is clamped to 2, giving 1100×880 and a file holding 2.
    for (const Case& c : {Case{1.25, 1.25, 688, 550, "1.25\n"}, Case{0.75, 0.75, 413, 330, "0.75\n"},
                          Case{3, 2, 1100, 880, "2\n"}}) {
        program->gfx_section = [&](TestProgram&) { program->gfx_zoom_req = c.request; };
        open_view();
        view->tick();
        // The request variable is reset to 0 once served, so it is acted on only once.
        EXPECT_EQ(program->gfx_zoom_req, 0);
        EXPECT_EQ(controller.scale_state().zoom, c.stored);
        EXPECT_EQ(controller.scale_state().editor_width, c.width);
        EXPECT_EQ(controller.scale_state().editor_height, c.height);
        std::ifstream file(vst3::ui_scale_path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, c.file);
        program->gfx_section = {};
        mouse_move(view->input, 1, 1);
        view->tick();
        EXPECT_EQ(program->gfx_zoom, c.stored) << "the next frame tells the script its scale";
        EXPECT_EQ(program->gfx_host_resize, 1);
    }
}

TEST_F(ViewFrame, WithRetinaOnTheFramebufferFollowsTheBackingScaleAndMenusMapBack) {
    platform.backing = 2.0;
    platform.menu_answer = 2;
    int32_t answer = -1;
    // The script turns retina on in each frame. With a backing scale of 2, the framebuffer, mouse
    // and menu coordinates are all in doubled pixels.
    program->gfx_section = [&](TestProgram& p) {
        p.gfx_ext_retina = 1;
        if (p.gfx->menu_callback) answer = p.gfx->menu_callback("#a|!b", 200, 100);
    };
    open_view();
    view->tick();  // retina is off in the first frame: the script turns it on
    EXPECT_EQ(shared->gfx.framebuffer_width(), 550);
    mouse_move(view->input, 10.5, 20.25);
    view->tick();
    EXPECT_EQ(shared->gfx.framebuffer_width(), 1100);
    EXPECT_EQ(shared->gfx.framebuffer_height(), 880);
    // Window coordinates double: 10.5 gives 21 and 20.25 gives 40.
    EXPECT_EQ(program->mouse_x, 21);
    EXPECT_EQ(program->mouse_y, 40);
    // The menu call runs in both frames. The second call's position, 200,100 in framebuffer
    // pixels, is halved back to 100,50 for the window.
    ASSERT_EQ(platform.menus.size(), 2u);
    EXPECT_EQ(platform.menus[1].text, "#a|!b");
    EXPECT_EQ(platform.menus[1].x, 100);
    EXPECT_EQ(platform.menus[1].y, 50);
    EXPECT_EQ(answer, 2);
}

// No frame runs while shared->reinitializing is set, while the view has zero width, or for a tick
// made from inside a running frame; runs stays at 1 throughout.
TEST_F(ViewFrame, NoFrameRunsWhileInitRerunsWithoutAreaOrInsideAnotherFrame) {
    int runs = 0;
    program->gfx_section = [&](TestProgram&) {
        ++runs;
        view->tick();  // a nested run loop (a modal menu) firing the timer
    };
    open_view();
    view->tick();
    EXPECT_EQ(runs, 1);
    shared->reinitializing = true;
    ticks(3);
    EXPECT_EQ(runs, 1);
    shared->reinitializing = false;
    view->set_size(0, 440);
    view->tick();
    EXPECT_EQ(runs, 1);
}

// Drawing before any frame has run finds no framebuffer and paints black instead of presenting.
TEST_F(ViewFrame, AnEmptyFramebufferPaintsBlack) {
    open_view();
    view->draw();
    EXPECT_EQ(platform.black_presents, 1);
    EXPECT_EQ(platform.presents, 0);
}

TEST_F(ViewFrame, ClosingTheViewWritesTheGmemFileAndDropsTheMenuCallback) {
    open_view();
    ASSERT_TRUE(program->gmem_block);
    const std::string path = program->gmem_block->path;
    ASSERT_FALSE(path.empty());
    // Removing the file first means that its presence after closing shows the view wrote it.
    std::remove(path.c_str());
    gmem(*program, 0) = 4321.5;
    EXPECT_TRUE(static_cast<bool>(shared->gfx.menu_callback));
    view.reset();
    EXPECT_FALSE(static_cast<bool>(shared->gfx.menu_callback));
    std::ifstream file(path, std::ios::binary);
    double first = 0;
    ASSERT_TRUE(file.read(reinterpret_cast<char*>(&first), sizeof first)) << path;
    EXPECT_EQ(first, 4321.5);
}

// With no shared state the view runs no frame and only paints black.
TEST_F(ViewFrame, AViewOfAnUnpairedControllerDoesNothing) {
    controller.shared = nullptr;
    open_view();
    view->tick();
    view->draw();
    EXPECT_EQ(platform.black_presents, 1);
    EXPECT_EQ(shared->gfx.framebuffer_width(), 0);
}

}  // namespace
}  // namespace jsfx::test
