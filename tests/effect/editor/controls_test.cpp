// Knobs, faders and release-mode pills driven through the headless editor:
// drags, fine drags, double clicks and the wheel on every control, each
// gesture one complete edit of one parameter.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

// Where the controls are at 550 x 440 (knob centres, fader middles).
struct Spot {
    // Window coordinates in a 550 x 440 rig at zoom 1; tests that change zoom read the layout from
    // the program instead.
    const char* name;
    double x, y;
};
constexpr Spot attack_knob{"Attack knob", 115, 360};
constexpr Spot decay_knob{"Decay knob", 221, 360};
constexpr Spot sustain_knob{"Sustain knob", 328, 360};
constexpr Spot release_knob{"Release knob", 434, 360};
constexpr Spot in_fader{"IN fader", 32, 222};
constexpr Spot out_fader{"OUT fader", 518, 222};
constexpr Spot hit_display{"hit display", 250, 200};

// Parameter n maps to bit n-1, e.g. parameter 2 gives 2 and parameter 8 gives 128, matching the
// mask take_automated returns.
constexpr uint64_t bit(int parameter) { return uint64_t{1} << (parameter - 1); }

// Slider n is stored at index n-1.
std::array<double, 10> sliders(EditorRig& rig) {
    std::array<double, 10> values{};
    for (int n = 1; n <= 10; ++n) values[n - 1] = rig.slider(n);
    return values;
}

// Every slider but `changed` as before; the gesture closed every edit.
void expect_only(EditorRig& rig, const std::array<double, 10>& before, int changed, const char* name) {
    // Passing 0 for changed checks every slider.
    for (int n = 1; n <= 10; ++n) {
        if (n == changed) continue;
        EXPECT_EQ(rig.slider(n), before[n - 1]) << name << ": slider " << n;
    }
    const Kaltrop_Program& p = rig.program();
    EXPECT_EQ(p.drag_id, 0) << name;
    // The script keeps a per-slider flag at memory[touched + n]; each flag must be back to 0 once
    // the gesture has ended.
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(p.memory[static_cast<int>(p.touched) + n], 0) << name << ": touched " << n;
}

TEST(EditorControls, DragsMoveTheirParameterOnly) {
    struct Case {
        Spot at;
        double dy;  // pixels, negative upwards
        int32_t modifiers;
        int parameter;
        double start, expected;
    };
    // Attack spans -100..100, so 200 pixels give 1 per pixel and 100 pixels up give 100; fine mode
    // is five times slower (20). Decay's ratio of 16 over 200 pixels gives 16^(50/200) = 2. The
    // OUT fader spans 48 dB over 296 pixels: -24 to 24, or -24 + 9.6 with Shift.
    const Case cases[] = {
        {attack_knob, -100, 0, 2, 0, 100},           // 200 pixels cover the range
        {attack_knob, -100, shift_key, 2, 0, 20},    // 1000 with Shift or Control
        {attack_knob, -100, control_key, 2, 0, 20},
        {decay_knob, -50, 0, 3, 1, 2},               // logarithmic: x0.25 .. x4
        {decay_knob, -50, shift_key, 3, 1, 1.149},
        {sustain_knob, 50, 0, 4, 0, -6},
        {release_knob, -100, 0, 6, 1, 4},            // Scale mode: Release Scale
        {out_fader, -296, 0, 8, -24, 24},            // the whole travel is 48 dB
        {out_fader, -296, shift_key, 8, -24, -14.4},
        {in_fader, 74, 0, 10, 0, -12},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        // The start value is set before the first frame, so the script has drawn from it before
        // the gesture.
        rig.slider(c.parameter) = c.start;
        rig.frame();
        const auto before = sliders(rig);
        // Clears the automation bits from setup, so the later call sees only the gesture's bits.
        rig.take_automated();
        rig.modifiers = c.modifiers;
        rig.drag(c.at.x, c.at.y, c.at.x, c.at.y + c.dy, 4);
        rig.frame();
        EXPECT_NEAR(rig.slider(c.parameter), c.expected, 1e-9) << c.at.name << " modifiers " << c.modifiers;
        EXPECT_EQ(rig.take_automated(), bit(c.parameter)) << c.at.name;
        expect_only(rig, before, c.parameter, c.at.name);
    }
}

TEST(EditorControls, DragAtDoubleScaleNeedsTwiceThePixels) {
    EditorRig rig;
    rig.backing_scale = 2;
    rig.frame();
    // At backing scale 2, 50 window pixels are 100 framebuffer pixels, which move Attack by 50
    // rather than 100.
    rig.drag(attack_knob.x, attack_knob.y, attack_knob.x, attack_knob.y - 50, 5);  // 100 framebuffer pixels
    EXPECT_NEAR(rig.slider(2), 50, 1e-9);
}

TEST(EditorControls, FaderTravelStaysPositiveAtAnyZoom) {
    // At 3.2 in a window of design size the fader's top lies below its bottom.
    EditorRig rig;
    rig.zoom = 3.2;
    rig.frame();
    const Kaltrop_Program& p = rig.program();
    // Confirms the precondition: at zoom 3.2 the travel is zero or negative.
    ASSERT_LE(p.fad_fb - p.fad_ft, 0);
    rig.move(p.fout_x + 2, p.fad_ft - 10);
    // 42 is the OUT fader's hover value (41 is IN), as in the hover table below.
    ASSERT_EQ(p.hover_fad, 42);
    rig.drag(p.fout_x + 2, p.fad_ft - 10, p.fout_x + 2, p.fad_ft - 12, 2);
    EXPECT_EQ(rig.slider(8), 24) << "up raises the gain, by at most the range";
    // A one-second gap keeps the second press from counting as a double click.
    rig.advance(1);  // not a double click
    rig.drag(p.fout_x + 2, p.fad_ft - 10, p.fout_x + 2, p.fad_ft - 9, 1);
    // Even a one-pixel move lands on a range end, so only the direction is checked: up gives +24
    // and down gives -24.
    EXPECT_EQ(rig.slider(8), -24);
}

TEST(EditorControls, ReleaseKnobKeepsTheParameterOfTheDragStart) {
    EditorRig rig;
    rig.slider(1) = 1;  // Scale
    rig.frame();
    rig.press(release_knob.x, release_knob.y);
    rig.move(release_knob.x, release_knob.y - 20);
    // The mode changes mid-drag, yet the drag keeps writing slider 6, picked at the press: 50
    // pixels up from 1 give 16^(50/200) = 2, and slider 7 keeps its 300.
    rig.slider(1) = 2;  // Time, by automation, while the drag runs
    rig.move(release_knob.x, release_knob.y - 50);
    rig.release();
    EXPECT_NEAR(rig.slider(6), 2, 1e-9);
    EXPECT_EQ(rig.slider(7), 300);
}

TEST(EditorControls, DoubleClickResetsEveryControl) {
    struct Case {
        Spot at;
        int parameter;
        double changed, reset;
    };
    const Case cases[] = {
        {attack_knob, 2, 40, 0}, {decay_knob, 3, 2.5, 1},  {sustain_knob, 4, -3, 0},
        {release_knob, 6, 3, 1}, {in_fader, 10, -7.5, 0}, {out_fader, 8, 6, 0},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.slider(c.parameter) = c.changed;
        rig.frame();
        const auto before = sliders(rig);
        // The second click comes 0.3 s after the first, inside the window that 0.35 s misses in
        // the next test.
        rig.double_click(c.at.x, c.at.y, 0.3);
        const Kaltrop_Program& p = rig.program();
        EXPECT_EQ(rig.slider(c.parameter), c.reset) << c.at.name;
        EXPECT_EQ(p.dblk_id, -1) << c.at.name << ": a third click starts a fresh drag";
        expect_only(rig, before, c.parameter, c.at.name);
    }
}

TEST(EditorControls, DoubleClickNeedsOneWidgetAndAForwardGapBelowTheWindow) {
    struct Case {
        const char* name;
        Spot second;
        double gap;  // seconds on the rig's clock
    };
    // Three ways the second press fails to reset: too slow, a negative gap, or a different widget.
    const Case cases[] = {
        {"too slow", decay_knob, 0.35},
        {"clock stepped back", decay_knob, -0.1},
        {"another knob", sustain_knob, 0.1},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.slider(3) = 2.5;
        rig.slider(4) = -3;
        rig.frame();
        rig.click(decay_knob.x, decay_knob.y);
        rig.advance(c.gap);
        rig.press(c.second.x, c.second.y);
        // The second press starts a drag instead of resetting, so both changed sliders keep their
        // values.
        EXPECT_NE(rig.program().drag_id, 0) << c.name << ": the second press starts a drag";
        rig.release();
        EXPECT_EQ(rig.slider(3), 2.5) << c.name;
        EXPECT_EQ(rig.slider(4), -3) << c.name;
    }
}

TEST(EditorControls, WheelNotchIsACompleteEditOfTheHoveredControl) {
    struct Case {
        Spot at;
        int parameter;
        double start, notches;
        int32_t modifiers;
        double expected;
    };
    // One notch is 2% of the range: 4 on Attack (0.8 in fine mode); 99.9 + 4 clamps to 100, and
    // -100 stays at -100. Decay moves by 16^0.02 ≈ 1.057; Sustain, whose drag gives 6 over 50
    // pixels, moves 0.48 per notch.
    const Case cases[] = {
        {attack_knob, 2, 0, 1, 0, 4},            // 2 % of the range per notch
        {attack_knob, 2, 0, 1, shift_key, 0.8},
        {attack_knob, 2, 0, -2, 0, -8},
        {attack_knob, 2, 99.9, 1, 0, 100},
        {attack_knob, 2, -100, -1, 0, -100},     // at least one step, then clamped
        {decay_knob, 3, 1, 1, 0, 1.057},
        {decay_knob, 3, 1, 1, control_key, 1.011},
        {sustain_knob, 4, 0, -1, 0, -0.48},
        {out_fader, 8, 0, 1, 0, 0.5},            // 0.5 dB per notch
        {out_fader, 8, 0, 1, shift_key, 0.1},
        {in_fader, 10, 0, -2, 0, -1},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.slider(c.parameter) = c.start;
        // Hovering alone picks the control the wheel acts on; no press is needed.
        rig.move(c.at.x, c.at.y);
        const auto before = sliders(rig);
        rig.take_automated();
        rig.modifiers = c.modifiers;
        rig.wheel(c.notches);
        rig.frame();
        EXPECT_NEAR(rig.slider(c.parameter), c.expected, 1e-9) << c.at.name << " from " << c.start;
        EXPECT_EQ(rig.take_automated(), bit(c.parameter)) << c.at.name;
        expect_only(rig, before, c.parameter, c.at.name);
    }
}

TEST(EditorControls, WheelFollowsTheReleaseMode) {
    EditorRig rig;
    rig.slider(1) = 2;  // Time
    rig.move(release_knob.x, release_knob.y);
    rig.wheel(1);
    rig.frame();
    // In Time mode the notch goes to slider 7 only; sliders 5 and 6 keep their defaults.
    EXPECT_NEAR(rig.slider(7), 333.5, 1e-9);
    EXPECT_EQ(rig.slider(5), 0);
    EXPECT_EQ(rig.slider(6), 1);
}

TEST(EditorControls, WheelAwayFromTheControlsIsDropped) {
    const Spot elsewhere[] = {hit_display, {"release-mode pill", 400, 60}, {"header", 300, 30}};
    for (const Spot& at : elsewhere) {
        EditorRig rig;
        rig.move(at.x, at.y);
        const auto before = sliders(rig);
        rig.wheel(3);
        rig.frame();
        // The notches are consumed even over no control.
        EXPECT_EQ(rig.program().mouse_wheel, 0) << at.name;
        // Notches must not wait there for the pointer to reach a control.
        rig.move(attack_knob.x, attack_knob.y);
        rig.frame();
        // The frame after moving onto a knob must change no slider, which shows the dropped
        // notches did not wait.
        expect_only(rig, before, 0, at.name);
    }
}

TEST(EditorControls, ModePillClickSetsTheModeOnly) {
    struct Case {
        double x;
        double mode;
    };
    // The three pill centres on the row at y = 60.
    const Case cases[] = {{340, 0}, {396, 1}, {452, 2}};  // SUSTAIN, SCALE (the default), TIME
    for (const Case& c : cases) {
        EditorRig rig;
        rig.frame();
        const auto before = sliders(rig);
        rig.take_automated();
        rig.click(c.x, 60);
        // Clicking SCALE, the default, leaves the value at 1.
        EXPECT_EQ(rig.slider(1), c.mode);
        EXPECT_EQ(rig.take_automated(), bit(1)) << "the end of the edit is sent even when nothing changed";
        expect_only(rig, before, 1, "mode pill");
    }
}

TEST(EditorControls, HelpButtonTogglesTheHelpLineOnly) {
    EditorRig rig;
    rig.frame();
    const auto before = sliders(rig);
    ASSERT_EQ(rig.program().help_on, 1);
    // The help button lies near the bottom-left corner; a second click there turns the line back
    // on.
    rig.click(26, 418);
    EXPECT_EQ(rig.program().help_on, 0);
    rig.click(27, 419);
    EXPECT_EQ(rig.program().help_on, 1);
    expect_only(rig, before, 0, "help button");
}

TEST(EditorControls, ReleaseAnywhereClosesTheEdit) {
    EditorRig rig;
    rig.frame();
    rig.take_automated();
    // The release lands at (5, 5), away from every control, yet still closes the Attack edit.
    rig.drag(attack_knob.x, attack_knob.y, 5, 5, 3);  // ends over nothing
    EXPECT_EQ(rig.program().drag_id, 0);
    EXPECT_EQ(rig.take_automated(), bit(2));
    EXPECT_EQ(rig.program().memory[static_cast<int>(rig.program().touched) + 2], 0);
}

TEST(EditorControls, HoverFollowsThePointerOutsideDrags) {
    struct Case {
        Spot at;
        double knob, fader, mode, in_wave;
    };
    // A knob or mode value of -1 and a fader value of 0 mean nothing is hovered. The strip edge
    // still counts as the Release knob, the TIME pill sets both hover_mode and in_wave, and (-1,
    // -1) clears everything.
    const Case cases[] = {
        {attack_knob, 0, 0, -1, 0}, {release_knob, 3, 0, -1, 0}, {{"strip edge", 487, 313}, 3, 0, -1, 0},
        {in_fader, -1, 41, -1, 0},  {out_fader, -1, 42, -1, 0},  {{"TIME pill", 479, 52}, -1, 0, 2, 1},
        {hit_display, -1, 0, -1, 1}, {{"outside", -1, -1}, -1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.move(c.at.x, c.at.y);
        const Kaltrop_Program& p = rig.program();
        EXPECT_EQ(p.hover_knob, c.knob) << c.at.name;
        EXPECT_EQ(p.hover_fad, c.fader) << c.at.name;
        EXPECT_EQ(p.hover_mode, c.mode) << c.at.name;
        EXPECT_EQ(p.in_wave, c.in_wave) << c.at.name;
    }
    EditorRig rig;
    rig.press(attack_knob.x, attack_knob.y);
    rig.move(out_fader.x, out_fader.y);
    // The drag holds: moving over the OUT fader highlights nothing.
    EXPECT_EQ(rig.program().hover_fad, 0) << "nothing else highlights during a drag";
    EXPECT_EQ(rig.program().hover_knob, -1);
}

TEST(EditorControls, OverlaysTakeThePressBeforeTheControls) {
    const struct {
        const char* name;
        // Each overlay's open flag is reached through a pointer to member, so one loop can set and
        // check either.
        double Kaltrop_Program::*open;
    } overlays[] = {{"preset menu", &Kaltrop_Program::pm_open}, {"About box", &Kaltrop_Program::show_about}};
    for (const auto& overlay : overlays) {
        EditorRig rig;
        rig.frame();
        // The overlay is opened by writing its flag directly after a frame.
        rig.program().*overlay.open = 1;
        rig.press(attack_knob.x, attack_knob.y);
        EXPECT_EQ(rig.program().drag_id, 0) << overlay.name;
        EXPECT_EQ(rig.program().*overlay.open, 0) << overlay.name << ": the click closed it";
        rig.move(attack_knob.x, attack_knob.y - 50);
        rig.release();
        // The overlay took the press, so the following move and release leave Attack at 0.
        EXPECT_EQ(rig.slider(2), 0) << overlay.name;
    }
}

}  // namespace
}  // namespace jsfx::test
