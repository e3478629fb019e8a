// The loaded bundle under a strict host: every controller entry with indices
// out of range and hostile values (no exception escapes, no text outgrows
// the host's 128-character string, no normalized value outside 0..1), audio
// through in-place buffers with the bypass switched mid-block, and a
// re-activated processor that starts clean.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/vst/ivstunits.h"
#include "vst3/support/hosted_plugin.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int32 published_params = 12;  // ten sliders, Bypass, Edit state
constexpr ParamID bypass_id = 1000;
constexpr ParamID edit_state_id = 1001;

const int32 bad_indices[] = {-1, published_params, INT_MAX, INT_MIN};
const ParamID all_ids[] = {0, 1, 2, 7, 9, 10, 11, 256, 257, 999, bypass_id, edit_state_id, 1002, UINT32_MAX};
const double hostile_values[] = {nan, inf, -inf, -1e300, -3, -0.0, 0, 0.5, 1, 2, 1e26, 1e121, 1e308};

std::u16string utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A host's String128 on the heap, exactly 128 characters long, so that the
// address sanitizer sees a write past its end.
struct ExactString128 {
    std::unique_ptr<TChar[]> chars = std::make_unique<TChar[]>(128);
    // Length of the text, or -1 when no terminating zero lies within the 128 characters.
    int length() const {
        for (int i = 0; i < 128; ++i)
            if (chars[static_cast<size_t>(i)] == 0) return i;
        return -1;
    }
};

class StrictHost : public ::testing::Test {
protected:
    IEditController* controller() { return plugin.controller(); }
    IUnitInfo* units() {
        if (!unit_info) {
            void* object = nullptr;
            if (controller()->queryInterface(IUnitInfo::iid, &object) == kResultOk)
                unit_info = owned(static_cast<IUnitInfo*>(object));
        }
        return unit_info;
    }

    PluginModule module;
    HostedPlugin plugin{module};
    IPtr<IUnitInfo> unit_info;
};

TEST_F(StrictHost, IndexedEntriesRefuseIndicesOutOfRange) {
    ASSERT_EQ(controller()->getParameterCount(), published_params);
    ParameterInfo info{};
    for (int32 index = 0; index < published_params; ++index)
        EXPECT_EQ(controller()->getParameterInfo(index, info), kResultOk) << index;
    ASSERT_NE(units(), nullptr);
    UnitInfo unit{};
    ProgramListInfo list{};
    ExactString128 text;
    struct Entry {
        const char* name;
        std::function<tresult(int32)> call;
    } entries[] = {
        {"getParameterInfo", [&](int32 i) { return controller()->getParameterInfo(i, info); }},
        {"getUnitInfo", [&](int32 i) { return units()->getUnitInfo(i, unit); }},
        {"getProgramListInfo", [&](int32 i) { return units()->getProgramListInfo(i, list); }},
        {"getProgramName", [&](int32 i) { return units()->getProgramName(i, i, text.chars.get()); }},
        {"getProgramInfo", [&](int32 i) { return units()->getProgramInfo(i, i, "name", text.chars.get()); }},
        {"hasProgramPitchNames", [&](int32 i) { return units()->hasProgramPitchNames(i, i); }},
        {"getProgramPitchName", [&](int32 i) { return units()->getProgramPitchName(i, i, 60, text.chars.get()); }},
        {"setUnitProgramData", [&](int32 i) { return units()->setUnitProgramData(i, i, nullptr); }},
    };
    for (const Entry& entry : entries) {
        for (const int32 index : bad_indices) {
            tresult result = kResultOk;
            EXPECT_NO_THROW(result = entry.call(index)) << entry.name << " " << index;
            EXPECT_NE(result, kResultOk) << entry.name << " " << index;
        }
    }
}

TEST_F(StrictHost, TextsOfAnyValueFitTheHostsString) {
    for (const ParamID id : all_ids) {
        for (const double value : hostile_values) {
            ExactString128 text;
            tresult result = kResultOk;
            EXPECT_NO_THROW(result = controller()->getParamStringByValue(id, value, text.chars.get()))
                << id << " " << value;
            if (result != kResultOk) continue;
            EXPECT_GE(text.length(), 1) << id << " " << value;  // terminated within the 128 characters
        }
    }
    // The shell's own texts for ordinary values.
    struct Case {
        ParamID id;
        double value;
        const char* text;
    } cases[] = {{bypass_id, 0.5, "On"}, {bypass_id, 0.4999, "Off"}, {bypass_id, nan, "Off"},
                 {edit_state_id, 0, "0.0000"}, {edit_state_id, 1000 / 65535.0, "0.0153"}};
    for (const Case& c : cases) {
        ExactString128 text;
        ASSERT_EQ(controller()->getParamStringByValue(c.id, c.value, text.chars.get()), kResultOk);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.chars.get())), utf16(c.text))
            << c.id << " " << c.value;
    }
    ExactString128 huge;
    ASSERT_EQ(controller()->getParamStringByValue(edit_state_id, 1e300, huge.chars.get()), kResultOk);
    EXPECT_EQ(huge.length(), 127);  // cut to the string, never past it
}

TEST_F(StrictHost, TypedValuesLeaveWithinZeroToOneOrFail) {
    struct Case {
        std::string text;
        bool accepted;  // for Bypass and Edit state
        double value;
    } cases[] = {
        {"nan", false, 0},
        {"inf", false, 0},
        {"-inf", false, 0},
        {"1e309", false, 0},
        {"12abc", false, 0},
        {"  -3.0  ", false, 0},
        {"2", false, 0},
        {"1e26", false, 0},
        {std::string(10240, '7'), false, 0},
        {"", false, 0},
        {"On", false, 0},
        {"0", true, 0},
        {"  0.25 units", true, 0.25},
        {"1", true, 1},
    };
    for (const Case& c : cases) {
        std::u16string text = utf16(c.text);
        auto* chars = reinterpret_cast<TChar*>(text.data());
        for (const ParamID id : all_ids) {
            ParamValue value = -7;
            tresult result = kResultOk;
            EXPECT_NO_THROW(result = controller()->getParamValueByString(id, chars, value))
                << id << " '" << c.text.substr(0, 20) << "'";
            if (result == kResultOk) {
                EXPECT_GE(value, 0.0) << id << " '" << c.text.substr(0, 20) << "'";
                EXPECT_LE(value, 1.0) << id << " '" << c.text.substr(0, 20) << "'";
            } else {
                EXPECT_EQ(value, -7) << "written although the call failed";
            }
            if (id == bypass_id || id == edit_state_id) {
                EXPECT_EQ(result == kResultOk, c.accepted) << id << " '" << c.text.substr(0, 20) << "'";
                if (c.accepted) {
                    EXPECT_EQ(value, c.value);
                }
            }
        }
    }
}

TEST_F(StrictHost, ConversionsAndSetsTakeHostileValuesWithoutThrowing) {
    for (const ParamID id : all_ids) {
        for (const double value : hostile_values) {
            EXPECT_NO_THROW(controller()->normalizedParamToPlain(id, value)) << id << " " << value;
            EXPECT_NO_THROW(controller()->plainParamToNormalized(id, value)) << id << " " << value;
            EXPECT_NO_THROW(controller()->setParamNormalized(id, value)) << id << " " << value;
            EXPECT_NO_THROW(controller()->getParamNormalized(id)) << id << " " << value;
        }
    }
    EXPECT_NE(controller()->setComponentState(nullptr), kResultOk);
    EXPECT_NE(controller()->setState(nullptr), kResultOk);
    EXPECT_NE(controller()->getState(nullptr), kResultOk);
}

// --- Audio -----------------------------------------------------------------

constexpr int32 block_frames = 256;
constexpr size_t signal_frames = 48000 / 2;

// Processes the signal in blocks, with the same buffers for input and output
// when `in_place`; the bypass goes on at `bypass_on` and off at `bypass_off`
// (absolute frames, both inside a block). Returns the output per channel.
template <typename Sample>
std::vector<std::vector<Sample>> render(HostedPlugin& plugin, const std::vector<std::vector<Sample>>& input,
                                        bool in_place, size_t bypass_on, size_t bypass_off) {
    ProcessBlock<Sample> block(block_frames);
    ParameterChanges changes;
    block.data.inputParameterChanges = &changes;
    if (in_place) {
        for (size_t c = 0; c < block.in_ptrs.size(); ++c) block.in_ptrs[c] = block.out_ptrs[c];
    }
    std::vector<std::vector<Sample>> output(2);
    for (size_t start = 0; start < signal_frames; start += block_frames) {
        changes.clear();
        changes.add(2, 0, 0.9);  // Attack far from neutral: processed and dry differ
        for (const auto& [at, value] : {std::pair{bypass_on, 1.0}, std::pair{bypass_off, 0.0}})
            if (at >= start && at < start + block_frames) changes.add(bypass_id, static_cast<int32>(at - start), value);
        block.load(input, start);
        if (in_place)
            for (size_t c = 0; c < 2; ++c) block.out[c] = block.in[c];
        plugin.process(block);
        for (size_t c = 0; c < 2; ++c) output[c].insert(output[c].end(), block.out[c].begin(), block.out[c].end());
    }
    return output;
}

template <typename Sample>
void expect_in_place_matches_separate() {
    const auto input = as_samples<Sample>(drum_hits(signal_frames));
    constexpr int32 sample_size = std::is_same_v<Sample, double> ? kSample64 : kSample32;
    PluginModule module;
    HostedPlugin separate(module), in_place(module);
    ASSERT_EQ(separate.start(48000, block_frames, sample_size), kResultOk);
    ASSERT_EQ(in_place.start(48000, block_frames, sample_size), kResultOk);
    const size_t on = 3 * block_frames + 100, off = 40 * block_frames + 17;
    const auto expected = render(separate, input, false, on, off);
    const auto actual = render(in_place, input, true, on, off);
    // Fully bypassed, the output is the dry input delayed by the latency.
    const size_t latency = separate.processor()->getLatencySamples();
    const size_t settled = on + 480 + 10;
    EXPECT_EQ(expected[0][settled], input[0][settled - latency]);
    for (size_t c = 0; c < 2; ++c) {
        size_t differing = 0;
        for (size_t i = 0; i < signal_frames; ++i)
            differing += std::memcmp(&expected[c][i], &actual[c][i], sizeof(Sample)) != 0;
        EXPECT_EQ(differing, 0u) << "channel " << c;
    }
}

TEST(StrictHostAudio, InPlaceBuffersGiveTheSameOutputBypassedOrNot32) { expect_in_place_matches_separate<float>(); }
TEST(StrictHostAudio, InPlaceBuffersGiveTheSameOutputBypassedOrNot64) { expect_in_place_matches_separate<double>(); }

TEST(StrictHostAudio, ReactivationStartsClean) {
    const auto hits = as_samples<float>(drum_hits(signal_frames));
    const auto later = as_samples<float>(drum_hits(signal_frames, 3000));
    PluginModule module;
    HostedPlugin used(module), fresh(module);
    ASSERT_EQ(used.start(48000, block_frames), kResultOk);
    ASSERT_EQ(fresh.start(48000, block_frames), kResultOk);
    run_through(used, hits, block_frames);
    used.stop();  // setActive(false): a transport stop or the end of a render
    ASSERT_EQ(used.start(48000, block_frames), kResultOk);
    // From the first sample on, as if nothing had been heard before.
    EXPECT_EQ(run_through(used, later, block_frames), run_through(fresh, later, block_frames));
}

}  // namespace
}  // namespace jsfx::test
