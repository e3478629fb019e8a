// The host-parameter mapping of slider rows: normalized values, step grids,
// texts (independent of the process locale) and labels.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "effect/kaltrop_program.h"
#include "support/test_paths.h"
#include "vst3/support/comma_locale.h"
#include "vst3/slider_param.h"

namespace jsfx::vst3 {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

SliderDescriptor row(double min, double max, double step, const char* shape = "", const char* names = nullptr,
                     const char* label = "") {
    return {1, "", min, min, max, step, shape, names, label, 1};
}

class KaltropSliders : public ::testing::Test {
protected:
    std::vector<SliderParam> params = build_slider_params(*program_descriptor());
    const SliderParam& slider(int number) { return *find_slider_param(params, number); }
};

TEST_F(KaltropSliders, TableFollowsTheRows) {
    ASSERT_EQ(params.size(), 10u);
    for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(params[i].row->number, static_cast<int>(i) + 1);
    EXPECT_EQ(slider(1).step_count, 2);
    EXPECT_EQ(slider(1).choices, (std::vector<std::string>{"Sustain", "Scale", "Time"}));
    EXPECT_EQ(slider(9).choices, (std::vector<std::string>{"Graphite", "Console", "Instrument"}));
    for (int n : {2, 3, 4, 5, 6, 7, 8, 10}) {
        EXPECT_EQ(slider(n).step_count, 0) << n;
        EXPECT_FALSE(slider(n).log_scale) << n;
        EXPECT_TRUE(slider(n).choices.empty()) << n;
    }
}

TEST_F(KaltropSliders, Conversions) {
    EXPECT_EQ(denormalize(slider(1), 0.74), 1.0);
    EXPECT_EQ(format_value(slider(1), 1), "Scale");
    double out = -1;
    ASSERT_TRUE(parse_value(slider(1), "TIME", out));
    EXPECT_EQ(out, 2.0);

    EXPECT_EQ(denormalize(slider(2), 0.5), 0.0);
    EXPECT_FALSE(std::signbit(denormalize(slider(2), 0.4999999)));  // no negative zero
    EXPECT_EQ(format_value(slider(2), 12.34), "12.3");
    ASSERT_TRUE(parse_value(slider(2), "250", out));
    EXPECT_EQ(out, 100.0);

    EXPECT_EQ(format_value(slider(3), 1), "1.000");
    EXPECT_EQ(format_value(slider(1), 5), "5");  // outside the names
    EXPECT_EQ(denormalize(slider(7), 0.25), 761.3);  // 761.25 on the 0.1 grid, half away from zero
    EXPECT_FALSE(parse_value(slider(2), "", out));
    EXPECT_FALSE(parse_value(slider(2), "dB", out));
    ASSERT_TRUE(parse_value(slider(8), "  -3.5 dB", out));
    EXPECT_EQ(out, -3.5);
}

TEST_F(KaltropSliders, RoundTripThroughNormalizedValues) {
    for (const SliderParam& param : params) {
        const SliderDescriptor& r = *param.row;
        for (double plain : {r.min_value, r.default_value, r.max_value}) {
            EXPECT_DOUBLE_EQ(denormalize(param, normalize(param, plain)), plain) << r.label;
        }
    }
}

TEST(SliderParam, StepCountsAndChoices) {
    struct Case {
        SliderDescriptor r;
        int32_t steps;
        size_t choices;
    } cases[] = {
        {row(0, 2, 1), 2, 0},
        {row(0, 10, 3), 0, 0},            // 10 / 3 is not whole
        {row(0, 200000, 1), 0, 0},        // too many steps
        {row(-1, 1, 0.5), 0, 0},          // steps below 1 stay continuous
        {row(0, 0, 1), 0, 0},
        {row(0, 2, 1, "", ""), 2, 1},     // an empty text is one empty name
        {row(0, 2, 1, "", "a\t\tb\t"), 2, 4},
    };
    for (const Case& c : cases) {
        const SliderParam p = make_slider_param(c.r);
        EXPECT_EQ(p.step_count, c.steps);
        EXPECT_EQ(p.choices.size(), c.choices);
    }
    EXPECT_EQ(make_slider_param(row(0, 2, 1, "", "a\t\tb\t")).choices,
              (std::vector<std::string>{"a", "", "b", ""}));
}

TEST(SliderParam, LogarithmicShape) {
    const SliderDescriptor log_row = row(20, 20000, 0, "log2");
    const SliderParam log_param = make_slider_param(log_row);
    EXPECT_TRUE(log_param.log_scale);
    EXPECT_NEAR(denormalize(log_param, 0.5), 632.456, 0.001);
    EXPECT_NEAR(normalize(log_param, 632.456), 0.5, 1e-6);
    EXPECT_EQ(normalize(log_param, -5), 0.0);
    const SliderDescriptor capital = row(20, 20000, 0, "Log"), from_zero = row(0, 20000, 0, "log");
    EXPECT_FALSE(make_slider_param(capital).log_scale);
    EXPECT_FALSE(make_slider_param(from_zero).log_scale);
}

TEST(SliderParam, DegenerateAndNonFiniteValues) {
    const SliderDescriptor flat_row = row(3, 3, 1), linear_row = row(-10, 10, 0.1);
    const SliderParam flat = make_slider_param(flat_row);
    EXPECT_EQ(normalize(flat, 7), 0.0);
    EXPECT_EQ(denormalize(flat, 0.7), 3.0);
    const SliderParam linear = make_slider_param(linear_row);
    EXPECT_EQ(normalize(linear, nan), 0.0);
    EXPECT_EQ(denormalize(linear, nan), -10.0);
    EXPECT_EQ(denormalize(linear, 7), 10.0);
    double out = 0;
    ASSERT_TRUE(parse_value(linear, "nan", out));
    EXPECT_EQ(out, -10.0);
    ASSERT_TRUE(parse_value(linear, "1e999", out));
    EXPECT_EQ(out, 10.0);
}

TEST(SliderParam, FormatsAndParsesTheSameInACommaLocale) {
    test::TempDir dir;
    if (!test::use_comma_locale(dir)) GTEST_SKIP() << "no German locale sources (Debian package locales)";
    const SliderDescriptor r = row(-100, 100, 0.01);
    const SliderParam p = make_slider_param(r);
    const std::string text = format_value(p, 12.5);
    double out = 0;
    const bool parsed = parse_value(p, "12.75", out);
    test::use_c_locale();
    EXPECT_EQ(text, "12.50");
    EXPECT_TRUE(parsed);
    EXPECT_EQ(out, 12.75);
}

TEST(SliderParam, LabelsBecomeTitlesAndUnits) {
    struct Case {
        const char* label;
        int number;
        const char* title;
        const char* units;
    } cases[] = {
        {"Attack (%)", 2, "Attack", "%"},
        {"Release Mode", 1, "Release Mode", ""},
        {"(dB)", 7, "Slider 7", "dB"},
        {"Gain (dB", 3, "Gain (dB", ""},
        {"A (x) B (y)", 4, "A (x) B", "y"},
        {"Level ( d B )", 5, "Level", " d B "},
        {"", 9, "Slider 9", ""},
    };
    for (const Case& c : cases) {
        SliderDescriptor r = row(0, 1, 0);
        r.label = c.label;
        r.number = c.number;
        const ParamLabel label = split_label(r);
        EXPECT_EQ(label.title, c.title) << c.label;
        EXPECT_EQ(label.units, c.units) << c.label;
    }
}

}  // namespace
}  // namespace jsfx::vst3
