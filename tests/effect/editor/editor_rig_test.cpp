// The headless editor rig drives frames the way the view does; later editor
// tests rely on each of these.
#include "support/editor_rig.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "jsfx/builtins_time.h"
#include "jsfx/gfx/builtins/input.h"
#include "jsfx/gfx/builtins/draw.h"

namespace jsfx::test {
namespace {

// The rig runs @init at 48 kHz before the test sees it, so srate and pmin already hold their
// set-up values; a single frame then gives the default 550 by 440 framebuffer, and gfx_w matches
// its width.
TEST(EditorRig, StartsAfterInitAt48k) {
    EditorRig rig;
    EXPECT_EQ(rig.program().srate, 48000);
    EXPECT_EQ(rig.program().pmin, 37300);  // @init has run
    rig.frame();
    EXPECT_EQ(rig.fb_width(), 550);
    EXPECT_EQ(rig.fb_height(), 440);
    EXPECT_EQ(rig.program().gfx_w, 550);
}

TEST(EditorRig, WritesTheInputVariablesBeforeEachFrame) {
    EditorRig rig;
    rig.modifiers = shift_key;
    rig.zoom = 1.25;
    rig.os_scale = 2;
    // The press writes its point truncated to 10 and 20, and the held left button is combined with
    // the Shift modifier; gfx_zoom is zoom times os_scale, 1.25 × 2 = 2.5.
    rig.press(10.7, 20.2);
    const Kaltrop_Program& p = rig.program();
    EXPECT_EQ(p.mouse_x, 10);
    EXPECT_EQ(p.mouse_y, 20);
    EXPECT_EQ(p.mouse_cap, left_button | shift_key);
    EXPECT_EQ(p.gfx_host_resize, 1);
    EXPECT_EQ(p.gfx_zoom, 2.5);
    EXPECT_EQ(p.gfx_zoom_os, 2);
    rig.release();
    EXPECT_EQ(p.mouse_cap, shift_key);
    rig.wheel(2);
    double wheel_seen = 0;
    // The wheel amount reaches the program with the next painted frame, at 120 per step: 2 × 120 =
    // 240.
    rig.paint([&](Kaltrop_Program& q) { wheel_seen = q.mouse_wheel; });
    EXPECT_EQ(wheel_seen, 240);
}

TEST(EditorRig, HighDensityDisplayDoublesTheFramebufferAndTheMouse) {
    EditorRig rig;
    rig.backing_scale = 2;
    // With a backing scale of 2 both framebuffer sides double, and the pointer is scaled the same
    // way: 100.5 × 2 = 201 and 50 × 2 = 100.
    rig.move(100.5, 50);
    EXPECT_EQ(rig.fb_width(), 1100);
    EXPECT_EQ(rig.fb_height(), 880);
    EXPECT_EQ(rig.program().mouse_x, 201);
    EXPECT_EQ(rig.program().mouse_y, 100);
}

TEST(EditorRig, ClockTypingAndRequestsReachTheProgram) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    rig.advance(0.25);
    // The clock starts at 1000 s, so a quarter second later time_precise reads 1000.25.
    EXPECT_EQ(time_precise(p, 0, nullptr), 1000.25);

    // Typed text is queued one code point per character, so 'é' comes out as 233; the arrow key
    // follows it in the same queue, and gfx_getchar hands them back in order.
    rig.type("aé");
    rig.key(key_left);
    double none = 0;
    double* args[] = {&none};
    EXPECT_EQ(gfx_getchar(p, 0, args), 'a');
    EXPECT_EQ(gfx_getchar(p, 0, args), 233);
    EXPECT_EQ(gfx_getchar(p, 0, args), key_left);

    rig.paint([](Kaltrop_Program& q) {
        q.gfx_zoom_req = 1.5;
        q.gfx_site_req = 1;
    });
    rig.frame();  // requests are served after frames
    EXPECT_EQ(rig.zoom_requests, std::vector<double>{1.5});
    EXPECT_EQ(rig.site_requests, 1);
    EXPECT_EQ(p.gfx_zoom_req, 0);
}

TEST(EditorRig, ProbesAndDumpsPixels) {
    EditorRig rig(40, 30);
    rig.paint([](Kaltrop_Program& p) {
        double r = 1, g = 0.5, b = 0, x = 5, y = 6, w = 3, h = 2;
        double* c[] = {&r, &g, &b};
        gfx_set(p, 3, c);
        double* rect[] = {&x, &y, &w, &h};
        gfx_rect(p, 4, rect);
    });
    // A green of 0.5 lands as 0x7F, and the 3 by 2 rectangle covers exactly 6 pixels starting at
    // 5,6; reading outside the framebuffer gives 0xFFFFFFFF.
    EXPECT_EQ(rig.pixel(5, 6), 0xFF7F00u);
    EXPECT_EQ(rig.pixel(4, 6), 0u);
    EXPECT_EQ(rig.count(0xFF7F00, 0, 0, 40, 30), 6);
    EXPECT_EQ(rig.pixel(40, 0), 0xFFFFFFFFu);
    TempDir dir;
    const std::string png = (dir.path() / "fb.png").string();
    ASSERT_TRUE(rig.save_png(png));
    // Only checks that the file is longer than the 8-byte PNG signature.
    EXPECT_GT(std::filesystem::file_size(png), 8u);
}

}  // namespace
}  // namespace jsfx::test
