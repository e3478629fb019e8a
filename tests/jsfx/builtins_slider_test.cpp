/*
 * Checks slider and spl, which return a pointer into the program's slider variables or sample
 * channels. Out-of-range, NaN or infinite indices get the shared scratch cell. Also checks
 * slider_automate and sliderchange, which set bits in the program's atomic 64-bit mask words.
 * Slider n sits at bit (n - 1) % 64 of word (n - 1) / 64. An argument that is a slider variable
 * names that slider, and other values are read as a mask of sliders 1 to 64 in word 0.
 */
#include "jsfx/builtins_slider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_program.h"

namespace jsfx {
namespace {

class SliderBuiltins : public testing::Test {
protected:
    // Each built-in takes its arguments by pointer; automate builds the one-entry argument list
    // that slider_automate expects.
    double* slider_ref(double i) { return slider(program, &i); }
    double* spl_ref(double i) { return spl(program, &i); }
    void automate(double* arg) { slider_automate(program, 1, &arg); }
    void automate(double value) { automate(&value); }
    void change(double value) { sliderchange(program, &value); }
    uint64_t automated(int word) { return program.automate_mask[word].load(); }
    uint64_t changed(int word) { return program.change_mask[word].load(); }

    test::TestProgram program{1024};
};

TEST_F(SliderBuiltins, SliderAndSplReachTheirVariablesOrScratch) {
    const struct {
        double index;
        int slider;  // 0: scratch
    } sliders[] = {{1, 1}, {256, 256}, {9.99995, 10}, {9.9998, 9}, {0, 0}, {257, 0}, {-1, 0}, {NAN, 0},
                   {1e300, 0}, {-1e300, 0}, {INFINITY, 0}};
    for (const auto& c : sliders) {
        double* expected = c.slider ? &program.slider_var(c.slider) : &program.scratch;
        EXPECT_EQ(slider_ref(c.index), expected) << c.index;
    }
    const struct {
        double index;
        int channel;  // -1: scratch
    } samples[] = {{0, 0}, {63, 63}, {-0.00005, 0}, {NAN, 0}, {64, -1}, {-1, 0}, {-1.5, -1}, {1e300, -1}};
    for (const auto& c : samples) {
        double* expected = c.channel >= 0 ? &program.spl[c.channel] : &program.scratch;
        EXPECT_EQ(spl_ref(c.index), expected) << c.index;
    }
    *slider_ref(3) = 0.25;
    EXPECT_EQ(program.slider_var(3), 0.25) << "the reference is assignable";
}

TEST_F(SliderBuiltins, AutomateMarksBothMasks) {
    // Slider 2 is bit 1 of word 0, and slider 256 is bit 63 of word 3. slider_automate sets the
    // same bit in the change mask.
    automate(&program.slider_var(2));
    EXPECT_EQ(automated(0), 0b10u);
    EXPECT_EQ(changed(0), 0b10u);
    automate(&program.slider_var(256));
    EXPECT_EQ(automated(3), uint64_t{1} << 63);
    EXPECT_EQ(changed(3), uint64_t{1} << 63);
    // 5 is 0b101, sliders 1 and 3, OR-ed into word 0; no other word changes.
    automate(5.0);  // a value is a mask of sliders 1..64
    EXPECT_EQ(automated(0), 0b111u);
    EXPECT_EQ(automated(1) | automated(2) | changed(1) | changed(2), 0u);

    slider_automate(program, 0, nullptr);  // no argument: nothing
    EXPECT_EQ(automated(0), 0b111u);
}

TEST_F(SliderBuiltins, MasksFromOddValuesAreDefined) {
    const struct {
        double value;
        uint64_t mask;
    } cases[] = {{-5, 0b101}, {2.99995, 0b11}, {NAN, 0}, {1e300, UINT64_MAX}, {-INFINITY, UINT64_MAX},
                 {18446744073709549568.0, 18446744073709549568u}};
    for (const auto& c : cases) {
        // Bits only accumulate, so both masks are cleared before each case.
        program.automate_mask[0] = 0;
        program.change_mask[0] = 0;
        automate(c.value);
        EXPECT_EQ(automated(0), c.mask) << c.value;
        program.change_mask[0] = 0;
        change(c.value);
        EXPECT_EQ(changed(0), c.mask) << c.value;
    }
}

TEST_F(SliderBuiltins, SliderchangeMarksChangesOrAsksForAnUndoPoint) {
    double* s130 = &program.slider_var(130);
    // Slider 130 is bit 1 of word 2, and sliderchange touches only the change mask.
    sliderchange(program, s130);
    EXPECT_EQ(changed(2), 0b10u);
    EXPECT_EQ(automated(2), 0u);

    // Any value in (-2, -1] sets undo_point and marks no slider.
    for (double v : {-1.0, -1.7, -1.99999}) {
        program.undo_point = 0;
        change(v);
        EXPECT_EQ(program.undo_point.load(), 1) << v;
    }
    EXPECT_EQ(changed(0), 0u);

    program.undo_point = 0;
    change(-2);  // outside (-2, -1]: a mask, bit 1
    EXPECT_EQ(program.undo_point.load(), 0);
    EXPECT_EQ(changed(0), 0b10u);

    // A slider variable holding -1 asks for an undo point instead of marking itself.
    *s130 = -1;
    program.change_mask[2] = 0;
    sliderchange(program, s130);
    EXPECT_EQ(program.undo_point.load(), 1);
    EXPECT_EQ(changed(2), 0u);
}

}  // namespace
}  // namespace jsfx
