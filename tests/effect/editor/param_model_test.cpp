// The editor's parameter model against the effect's parameter table (the
// rig runs @init, which fills it).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Each test gets a fresh rig, so slider values and marks written by one TEST_F never reach
// another.
class ParamModel : public ::testing::Test {
protected:
    // p.touched is an offset into the program's memory; the flag for parameter n lives at that
    // offset plus n.
    double touched(int n) { return p.memory[static_cast<size_t>(p.touched) + n]; }
    void set_touched(int n, double v) { p.memory[static_cast<size_t>(p.touched) + n] = v; }

    EditorRig rig;
    // Declared after rig, so it is bound only once the rig is constructed, because members
    // initialise in declaration order.
    Kaltrop_Program& p = rig.program();
};

// Values are clamped before rounding: on parameter 3, 9 becomes its maximum 4 and NaN also gives
// 4; on parameter 7, 10 becomes its minimum 15; halves round up, so 1.5 on parameter 1 gives 2 and
// 7.005 on parameter 4 gives 7.01.
TEST_F(ParamModel, QuantiseClampsThenRoundsToMultiplesOfTheStep) {
    const struct {
        int n;
        double value, expected;
    } cases[] = {
        {3, 0.3333, 0.333},    {3, 9, 4},          {2, -100.04, -100},  {2, 24.46, 24.5},   {2, 24.44, 24.4},
        {4, 7.004, 7},         {4, 7.005, 7.01},   {7, 10, 15},         {7, 3000.04, 3000}, {1, 1.4, 1},
        {1, 1.5, 2},           {3, nan, 4},        {8, inf, 24},        {8, -inf, -24},      {3, 0.2506, 0.251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " value " << c.value);
        EXPECT_NEAR(p.param_quantize(c.n, c.value), c.expected, 1e-12);
    }
}

// Linear parameters map t straight across the range; logarithmic ones give min × (max/min)^t, so
// parameter 7 (15 to 3000, ratio 200) at t = 0.5 gives 15·√200 ≈ 212.1, and 0.25 to 4 puts 1 at
// the centre.
TEST_F(ParamModel, NormalisedPositionOnLinearAndLogarithmicCurves) {
    const struct {
        int n;
        double t, value;
    } cases[] = {
        {2, 0, -100},  {2, 0.25, -50}, {2, 0.5, 0},   {2, 1, 100},                     // linear
        {10, 0.5, 0},  {10, 0.75, 12},                                                 // linear gain
        {7, 0, 15},    {7, 0.5, 15 * std::sqrt(200.0)}, {7, 1, 3000},                 // log
        {3, 0, 0.25},  {3, 0.5, 1},    {3, 1, 4},     {6, 0.25, 0.5},                  // log, centre 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " t " << c.t);
        // The tolerance is relative for large values, plus an absolute term so that exact zeros
        // still compare.
        EXPECT_NEAR(p.param_from_norm(c.n, c.t), c.value, 1e-9 * std::fabs(c.value) + 1e-12);
        EXPECT_NEAR(p.param_to_norm(c.n, c.value), c.t, 1e-12);
    }
}

// from_norm clamps t to 0..1 and sends NaN to the minimum, while to_norm extrapolates: 6000 is 400
// times parameter 7's minimum, giving log 400 / log 200 ≈ 1.131, and -48 on parameter 8's range of
// -24 to 24 gives -0.5.
TEST_F(ParamModel, FromNormClampsItsInputButToNormDoesNot) {
    EXPECT_EQ(p.param_from_norm(7, -1), 15);
    EXPECT_EQ(p.param_from_norm(7, 2), p.param_from_norm(7, 1));
    EXPECT_EQ(p.param_from_norm(2, nan), -100);
    EXPECT_NEAR(p.param_to_norm(7, 6000), std::log(400.0) / std::log(200.0), 1e-12);  // about 1.131
    EXPECT_NEAR(p.param_to_norm(8, -48), -0.5, 1e-12);
}

// param_set returns 1 only when the quantised value differs from the slider, then sets bit n - 1
// in both the automated and changed masks and stores the result as the touched flag.
TEST_F(ParamModel, SetWritesQuantisedValuesAndMarksOnlyRealChanges) {
    const struct {
        const char* name;
        int n;
        double start, value;
        double expected_result, expected_slider;
    } cases[] = {
        {"same value within the script's equality", 2, 25, 25.000001, 0, 25},
        {"sustain to its step", 4, 0, 7.004, 1, 7},
        {"beyond the maximum", 8, 0, 30, 1, 24},
        {"already at the quantised value", 8, 24, 30, 0, 24},
        {"a NaN slider is replaced", 3, nan, 2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.slider(c.n) = c.start;
        set_touched(c.n, 0);
        // Drains marks left from init or an earlier case, so each case sees only the bits its own
        // call sets.
        rig.take_automated();
        rig.take_changed();
        EXPECT_EQ(p.param_set(c.n, c.value), c.expected_result);
        EXPECT_NEAR(rig.slider(c.n), c.expected_slider, 1e-12);
        const uint64_t bit = uint64_t{1} << (c.n - 1);
        const uint64_t marked = c.expected_result != 0 ? bit : 0;
        EXPECT_EQ(rig.take_automated(), marked);
        EXPECT_EQ(rig.take_changed(), marked);
        EXPECT_EQ(touched(c.n), c.expected_result);
    }
}

// 3.000001 is taken as parameter 3 and marks bit 2; 0, 11, a fraction, a negative number and NaN
// mark nothing.
TEST_F(ParamModel, AutomateMarksOnlyWholeParameterNumbers) {
    rig.take_automated();
    p.param_automate(3.000001, 1);
    EXPECT_EQ(rig.take_automated(), uint64_t{1} << 2);
    for (double n : {0.0, 11.0, 2.5, -1.0, nan}) p.param_automate(n, 0);
    EXPECT_EQ(rig.take_automated(), 0u);
}

// Knob 4 drives parameter 5, 6 or 7 for release modes 0, 1 and 2; its reset writes only that
// parameter's default (0, 1 or 300) and leaves the other two at 2.5.
TEST_F(ParamModel, ResetFollowsTheReleaseModeForTheFourthKnob) {
    const struct {
        double mode;
        int param;
        double def;
    } cases[] = {{0, 5, 0}, {1, 6, 1}, {2, 7, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        rig.slider(1) = c.mode;
        for (int n = 5; n <= 7; ++n) rig.slider(n) = 2.5;
        // Pre-setting the touched flag makes the final check show that the reset clears it.
        set_touched(c.param, 1);
        rig.take_automated();
        EXPECT_EQ(p.param_reset(4), 0);
        EXPECT_EQ(rig.slider(c.param), c.def);
        for (int n = 5; n <= 7; ++n) {
            if (n == c.param) continue;
            EXPECT_EQ(rig.slider(n), 2.5) << n;
        }
        EXPECT_EQ(rig.take_automated(), uint64_t{1} << (c.param - 1));
        EXPECT_EQ(touched(c.param), 0);  // the one-shot edit ends its gesture
    }
}

// Widget 41 resets parameter 10, widget 42 parameter 8 and widget 1 parameter 2, each to 0.
TEST_F(ParamModel, ResetOfOtherWidgets) {
    rig.slider(10) = 6;
    rig.slider(8) = -3;
    rig.slider(2) = 40;
    p.param_reset(41);
    p.param_reset(42);
    p.param_reset(1);
    EXPECT_EQ(rig.slider(10), 0);
    EXPECT_EQ(rig.slider(8), 0);
    EXPECT_EQ(rig.slider(2), 0);

    rig.take_automated();
    // These ids map to no parameter, so the reset returns 0 and marks nothing.
    for (double id : {0.0, 5.0, 40.0, 43.0}) EXPECT_EQ(p.param_reset(id), 0);
    EXPECT_EQ(rig.take_automated(), 0u);
}

// Widgets 1 to 3 give parameters 2 to 4, widget 4 gives 5 plus the release mode, 41 gives 10 and
// 42 gives 8; every other id in these cases gives 0.
TEST_F(ParamModel, WidgetsMapToParameters) {
    const struct {
        double mode, id, param;
    } cases[] = {
        {1, 1, 2},  {1, 2, 3},  {1, 3, 4},  {0, 4, 5},  {1, 4, 6},  {2, 4, 7},
        {1, 41, 10}, {1, 42, 8}, {1, 0, 0},  {1, 5, 0},  {1, 40, 0}, {1, 43, 0}, {1, -1, 0},
        // A slider the editor cannot trust: NaN counts as the default mode
        // (Scale), out-of-range values as the nearest mode.
        {nan, 4, 6}, {9, 4, 7}, {-4, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " id " << c.id);
        rig.slider(1) = c.mode;
        EXPECT_EQ(p.widget_param(c.id), c.param);
    }
}

// The drag starts from the held value and its position on parameter 10's linear range of -24 to
// 24: (6 + 24) / 48 = 0.625, with the pointer's y kept for later moves.
TEST_F(ParamModel, DragBeginRecordsTheStart) {
    rig.slider(10) = 6;
    p.my = 123;
    EXPECT_EQ(p.drag_begin(41), 6);
    EXPECT_EQ(p.drag_id, 41);
    EXPECT_EQ(p.drag_n, 10);
    EXPECT_EQ(p.drag_v, 6);
    EXPECT_DOUBLE_EQ(p.drag_t, (6.0 + 24) / 48);
    EXPECT_EQ(p.last_my, 123);

    // An unknown widget still records its id, but the parameter, value and position are zeroed.
    p.drag_begin(7);  // no such widget
    EXPECT_EQ(p.drag_id, 7);
    EXPECT_EQ(p.drag_n, 0);
    EXPECT_EQ(p.drag_v, 0);
    EXPECT_EQ(p.drag_t, 0);
}

// Sliders come from the host, automation and restored states; the editor
// never maps or draws a value outside the parameter's range.
TEST_F(ParamModel, UntrustedSliderValuesAreHeldToTheParameter) {
    // NaN reads as 0, 1 and 300 for parameters 2, 3 and 7, matching the values the resets write;
    // other values outside the range clamp, so 1e9 gives 3000 and 0.1 on parameter 3 gives 0.25.
    const struct {
        int n;
        double slider, seen;
    } cases[] = {
        {2, nan, 0}, {3, nan, 1}, {7, nan, 300}, {7, 1e9, 3000}, {7, -inf, 15}, {10, inf, 24},
        {4, 5, 5},   {3, 0.1, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " slider " << c.slider);
        rig.slider(c.n) = c.slider;
        EXPECT_EQ(p.param_value(c.n), c.seen);
    }
    // In release mode 2, widget 4 drags parameter 7, so a NaN slider starts the drag from 300 and
    // from that value's normalised position.
    rig.slider(7) = nan;
    rig.slider(1) = 2;
    p.drag_begin(4);
    EXPECT_EQ(p.drag_v, 300);
    EXPECT_NEAR(p.drag_t, p.param_to_norm(7, 300), 1e-12);
}

// Percentages round half away from zero to whole numbers, positive values showing '+', and a value
// that rounds to zero has no sign; multipliers show two decimals below 2 and one from 2 up, so
// 1.999 is "x2.00"; decibels show one decimal; ms round to whole numbers and to tens from 100 up
// (152 gives 150), while 998 stays "1000 ms" and 1000 switches to seconds.
TEST_F(ParamModel, KnobValueTexts) {
    const struct {
        int n;
        double value;
        const char* text;
    } cases[] = {
        {2, 24.5, "+25 %"},    {2, 25, "+25 %"},     {2, -0.4, "0 %"},       {2, -40, "-40 %"},
        {2, -40.5, "-41 %"},   {5, 0.5, "+1 %"},     {5, 0, "0 %"},          {3, 0.5, "x0.50"},
        {3, 1, "x1.00"},       {3, 1.999, "x2.00"},  {3, 2, "x2.0"},         {6, 4, "x4.0"},
        {4, 3.5, "+3.5 dB"},   {4, -12, "-12.0 dB"}, {4, 0.04, "0.0 dB"},    {4, -0.04, "0.0 dB"},
        {4, 0.06, "+0.1 dB"},  {4, -0.06, "-0.1 dB"}, {7, 15, "15 ms"},      {7, 99.4, "99 ms"},
        {7, 99.5, "100 ms"},   {7, 152, "150 ms"},   {7, 300, "300 ms"},     {7, 998, "1000 ms"},
        {7, 1000, "1.00 s"},   {7, 1500, "1.50 s"},  {7, 2500, "2.50 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " value " << c.value);
        p.knob_value_text(c.n, c.value);
        // knob_value_text writes into the named string kv_string, which the rig reads back.
        EXPECT_EQ(rig.text(string_ids::named_base + Kaltrop_Program::kv_string), c.text);
    }
}

}  // namespace
}  // namespace jsfx::test
