// The controller's parameters as a host sees them: the table, and the
// conversions between normalized values, plain values and texts, also under
// a process locale with a decimal comma.
#include <gtest/gtest.h>

#include <string>

#include "pluginterfaces/vst/ivstunits.h"
#include "sdk/string_convert.h"
#include "vst3/support/comma_locale.h"
#include "vst3/support/hosted_plugin.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// plugin is declared after module, so it is built after the module and destroyed before it.
class ControllerParams : public ::testing::Test {
protected:
    // A failed conversion is recorded as a non-fatal failure tagged with the id, and the possibly
    // empty text is still returned.
    std::string text_of(ParamID id, double normalized) {
        String128 text{};
        EXPECT_EQ(controller()->getParamStringByValue(id, normalized, text), kResultOk) << id;
        return VST3::StringConvert::convert(text);
    }
    // The normalized value of a text, or -1 when it is refused.
    double value_of(ParamID id, const char* text) {
        // utf16 must outlive the call, since only its buffer is passed to the controller.
        std::u16string utf16 = VST3::StringConvert::convert(std::string(text));
        ParamValue normalized = -1;
        if (controller()->getParamValueByString(id, utf16.data(), normalized) != kResultOk) return -1;
        return normalized;
    }
    IEditController* controller() { return plugin.controller(); }

    PluginModule module;
    HostedPlugin plugin{module};
};

// Checks each parameter's info in index order: ids 1 to 10 are the program's sliders, 1000 is
// bypass and 1001 the edit state. Flags 9 are kCanAutomate with kIsList, 0x10001 adds kIsBypass to
// kCanAutomate, and 0 leaves the edit state not automatable.
TEST_F(ControllerParams, Table) {
    struct Row {
        ParamID id;
        const char* title;
        const char* units;
        int32 steps;
        int32 flags;
        double default_value;
    } rows[] = {
        {1, "Release Mode", "", 2, 9, 0.5},
        {2, "Attack", "%", 0, 1, 0.5},
        {3, "Decay", "x", 0, 1, 0.75 / 3.75},
        {4, "Sustain", "dB", 0, 1, 0.5},
        {5, "Release Sustain", "%", 0, 1, 0.5},
        {6, "Release Scale", "x", 0, 1, 0.75 / 3.75},
        {7, "Release Time", "ms", 0, 1, 285.0 / 2985.0},
        {8, "Output Gain", "dB", 0, 1, 0.5},
        {9, "Theme", "", 2, 9, 0.0},
        {10, "Input Gain", "dB", 0, 1, 0.5},
        {1000, "Bypass", "", 1, 0x10001, 0.0},
        {1001, "Edit state", "", 65535, 0, 0.0},
    };
    ASSERT_EQ(controller()->getParameterCount(), 12);
    for (int32 i = 0; i < 12; ++i) {
        const Row& row = rows[i];
        ParameterInfo info{};
        ASSERT_EQ(controller()->getParameterInfo(i, info), kResultOk);
        SCOPED_TRACE(row.title);
        EXPECT_EQ(info.id, row.id);
        EXPECT_EQ(VST3::StringConvert::convert(info.title), row.title);
        // Short titles are compared only for the slider parameters.
        if (row.id <= 10) {
            EXPECT_EQ(VST3::StringConvert::convert(info.shortTitle), row.title);
        }
        EXPECT_EQ(VST3::StringConvert::convert(info.units), row.units);
        EXPECT_EQ(info.stepCount, row.steps);
        EXPECT_EQ(info.flags, row.flags);
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, row.default_value);
        // Nothing has been set yet, so each current value must still equal its default.
        EXPECT_DOUBLE_EQ(controller()->getParamNormalized(row.id), row.default_value);
    }
}

struct TextCase {
    ParamID id;
    double normalized;
    const char* text;
};

// Bypass has one step, so 0.5 rounds up to On and 0.4999 down to Off.
const TextCase text_cases[] = {
    {1, 0.0, "Sustain"},
    {1, 0.74, "Scale"},  // 2 steps: nearest(1.48) = 1
    {1, 1.0, "Time"},
    {9, 0.5, "Console"},
    {2, 0.5616, "12.3"},   // 12.32 on the 0.1 grid
    {2, 0.5, "0.0"},       // never "-0.0"
    {3, 0.2, "1.000"},     // step 0.001: three decimals
    {4, 0.0, "-12.00"},    // step 0.01: two
    {7, 0.25, "761.3"},
    {1000, 0.5, "On"},
    {1000, 0.4999, "Off"},
};

TEST_F(ControllerParams, ValuesAsTexts) {
    for (const TextCase& c : text_cases) EXPECT_EQ(text_of(c.id, c.normalized), c.text) << c.id << " " << c.normalized;
    // The edit state keeps the SDK's default formatting, four decimals, instead of a slider
    // format.
    EXPECT_EQ(text_of(1001, 0.5), "0.5000");  // the SDK's text
}

// List entries match without regard to case, and "1" selects the entry by index. Attack maps plain
// p to (p + 100) / 200, so "-50 %" gives 0.25, "  12.75" gives 0.56375, and "250" clamps to 1.0.
// An empty text or a unit alone is refused, and "15" lies at or below the bottom of Release Time's
// range.
TEST_F(ControllerParams, TextsAsValues) {
    struct Case {
        ParamID id;
        const char* text;
        double normalized;  // -1: refused
    } cases[] = {
        {1, "time", 1.0},        {1, "SCALE", 0.5},    {1, "1", 0.5},       {9, "Instrument", 1.0},
        {2, "250", 1.0},         {2, "-50 %", 0.25},   {2, "  12.75", 0.56375},
        {4, "", -1},             {4, "dB", -1},        {7, "15", 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(value_of(c.id, c.text), c.normalized) << c.id << " '" << c.text << "'";
}

// Exact EXPECT_EQ comparisons are used, so each mapping must reproduce these doubles bit for bit.
TEST_F(ControllerParams, PlainAndNormalized) {
    EXPECT_EQ(controller()->normalizedParamToPlain(1, 0.74), 1.0);
    EXPECT_EQ(controller()->normalizedParamToPlain(7, 0.25), 761.3);
    EXPECT_EQ(controller()->plainParamToNormalized(2, 50), 0.75);
    EXPECT_EQ(controller()->plainParamToNormalized(2, 1000), 1.0);  // clamped
    // Bypass and Edit state use the SDK's identity mapping.
    EXPECT_EQ(controller()->normalizedParamToPlain(1001, 0.25), 0.25);
    // Identity mapping: a plain 1.0 for bypass stays 1.0.
    EXPECT_EQ(controller()->plainParamToNormalized(1000, 1.0), 1.0);
}

// Every text and parse is taken while the comma locale is active, and use_c_locale runs before any
// expectation, so the process is back in the C locale whatever the results.
TEST_F(ControllerParams, TextsDoNotFollowACommaLocale) {
    TempDir dir;
    if (!use_comma_locale(dir)) GTEST_SKIP() << "no German locale sources (Debian package locales)";
    std::vector<std::string> texts;
    // The texts are later compared with the same table as ValuesAsTexts, so none may carry a
    // decimal comma.
    for (const TextCase& c : text_cases) texts.push_back(text_of(c.id, c.normalized));
    const double parsed = value_of(2, "12.75");
    const double parsed_comma = value_of(2, "12,75");  // reads as 12: the comma ends the number
    use_c_locale();
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], text_cases[i].text) << text_cases[i].id;
    EXPECT_DOUBLE_EQ(parsed, 0.56375);
    // The comma cuts the parse to 12, and (12 + 100) / 200 gives 0.56.
    EXPECT_DOUBLE_EQ(parsed_comma, 0.56);
}

}  // namespace
}  // namespace jsfx::test
