// The processor's state through the host interfaces: save, restore into a
// new instance, malformed streams and failed writes.
#include <gtest/gtest.h>

#include <cstring>

#include "vst3/support/hosted_plugin.h"
#include "vst3/support/state_stream.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class ProcessorState : public ::testing::Test {
protected:
    // Moves a few sliders (and optionally the bypass) away from their defaults
    // through the audio path, in an empty block so no audio history builds up.
    static void customize(HostedPlugin& plugin, bool bypass) {
        ProcessBlock<float> block(64);
        block.data.numSamples = 0;
        ParameterChanges changes;
        changes.add(1, 0, 1.0);  // Release Mode: Time
        changes.add(2, 0, 0.8);  // Attack +60 %
        changes.add(7, 0, 0.1);  // Release Time
        changes.add(8, 0, 0.4);  // Output Gain
        changes.add(1000, 0, bypass ? 1.0 : 0.0);
        block.data.inputParameterChanges = &changes;
        plugin.process(block);
    }

    // This reads the four bytes at offset 12, in native byte order, which come after the
    // eight-byte JSFXVST3 tag and one more four-byte field. memcpy avoids a misaligned read.
    static uint32_t stored_slider_count(const std::string& state) {
        uint32_t n = 0;
        std::memcpy(&n, state.data() + 12, 4);
        return n;
    }

    PluginModule module;
};

TEST_F(ProcessorState, StreamLayoutOfThisProgram) {
    HostedPlugin plugin(module);
    tresult result = kResultFalse;
    const std::string state = plugin.get_state(&result);
    ASSERT_EQ(result, kResultOk);
    // This is the smallest size for this program: 8 bytes of tag, two 4-byte fields, 10 slider
    // entries of 12 bytes (120), and two more 4-byte fields, the last of which is the bypass flag.
    // That gives 8 + 4 + 4 + 120 + 4 + 4 = 144.
    ASSERT_GE(state.size(), 8u + 4 + 4 + 120 + 4 + 4);
    EXPECT_EQ(state.substr(0, 8), "JSFXVST3");
    EXPECT_EQ(stored_slider_count(state), 10u);
    // Entry n starts at 16 + 12 × (n − 1), with its slider number in the first 4 bytes: slider 1
    // is at 16 and slider 10 at 124. The numbers must come out in order from 1 to 10.
    for (int32_t n = 1; n <= 10; ++n) {
        int32_t number = 0;
        std::memcpy(&number, state.data() + 16 + 12 * (n - 1), 4);
        EXPECT_EQ(number, n);
    }
    int32_t bypass = -1;
    std::memcpy(&bypass, state.data() + state.size() - 4, 4);
    EXPECT_EQ(bypass, 0);
}

// The state is set before start, and saving it again gives identical bytes. The output must equal
// the original's exactly and differ from a default instance, so the restore reached the program
// itself.
TEST_F(ProcessorState, RestoresIntoANewInstanceExactly) {
    HostedPlugin original(module);
    ASSERT_EQ(original.start(48000, 512), kResultOk);
    customize(original, false);
    const std::string saved = original.get_state();

    HostedPlugin restored(module);
    ASSERT_EQ(restored.set_state(saved), kResultOk);
    EXPECT_EQ(restored.get_state(), saved);
    ASSERT_EQ(restored.start(48000, 512), kResultOk);
    HostedPlugin defaults(module);
    ASSERT_EQ(defaults.start(48000, 512), kResultOk);

    const auto input = as_samples<float>(drum_hits(48000));
    const auto restored_out = run_through(restored, input, 512);
    EXPECT_EQ(restored_out, run_through(original, input, 512));
    EXPECT_NE(restored_out, run_through(defaults, input, 512));  // the restored settings are audible
}

TEST_F(ProcessorState, BypassTravelsWithTheState) {
    HostedPlugin original(module);
    ASSERT_EQ(original.start(48000, 512), kResultOk);
    customize(original, true);
    const std::string saved = original.get_state();
    int32_t bypass = -1;
    std::memcpy(&bypass, saved.data() + saved.size() - 4, 4);
    EXPECT_EQ(bypass, 1);

    HostedPlugin restored(module);
    ASSERT_EQ(restored.set_state(saved), kResultOk);
    ASSERT_EQ(restored.start(48000, 512), kResultOk);  // activation: bypassed at once, no fade
    const auto input = as_samples<float>(drum_hits(2048));
    const auto output = run_through(restored, input, 512);
    // Restored bypassed, the output from sample 96 on must be the input 96 samples late, starting
    // in the very first block, so no fade ran.
    for (size_t i = 96; i < 2048; ++i) ASSERT_EQ(output[0][i], input[0][i - 96]) << i;
}

// The sliders are customized and bypass is on, so a reset to defaults would show. Each malformed
// stream must return kResultFalse and leave the saved state byte-identical, and null streams are
// refused in both directions.
TEST_F(ProcessorState, MalformedStreamsAreRefusedAndChangeNothing) {
    HostedPlugin plugin(module);
    ASSERT_EQ(plugin.start(48000, 512), kResultOk);
    customize(plugin, true);
    const std::string before = plugin.get_state();
    for (const auto& c : malformed_states()) {
        EXPECT_EQ(plugin.set_state(c.bytes), kResultFalse) << c.name;
        EXPECT_EQ(plugin.get_state(), before) << c.name;
    }
    EXPECT_EQ(plugin.component()->setState(nullptr), kResultFalse);
    EXPECT_EQ(plugin.component()->getState(nullptr), kResultFalse);
}

TEST_F(ProcessorState, ForeignSliderNumbersAreIgnored) {
    HostedPlugin plugin(module);
    const std::string defaults = plugin.get_state();
    // Slider 0 and 300 do not exist; slider 2 is taken; no blob, no bypass field.
    ASSERT_EQ(plugin.set_state(state_stream({{0, 5.0}, {300, 5.0}, {2, 25.0}}, "", -1)), kResultOk);
    const std::string after = plugin.get_state();
    double attack = 0;
    // Slider 2's value is the eight-byte double of entry 2, at 16 + 12 + 4 = 32.
    std::memcpy(&attack, after.data() + 16 + 12 + 4, 8);
    EXPECT_EQ(attack, 25.0);
    int32_t bypass = -1;
    // With no bypass field in the stream, the flag reads back as 0.
    std::memcpy(&bypass, after.data() + after.size() - 4, 4);
    EXPECT_EQ(bypass, 0);
}

TEST_F(ProcessorState, AFailedWriteIsReported) {
    HostedPlugin plugin(module);
    const std::string full = plugin.get_state();
    // The write limits are 0 bytes, 10 bytes, and one byte short of the full state. A write cut
    // off anywhere, even at the very end, must make getState return kResultFalse.
    for (size_t limit : {size_t{0}, size_t{10}, full.size() - 1}) {
        ByteStream stream;
        stream.write_limit = limit;
        EXPECT_EQ(plugin.component()->getState(&stream), kResultFalse) << limit;
    }
}

// The component comes straight from the factory without initialize, and both state calls must
// fail. The reference createInstance handed over is released at the end.
TEST_F(ProcessorState, StateCallsBeforeInitializeFail) {
    PClassInfo info{};
    ASSERT_EQ(module.factory()->getClassInfo(0, &info), kResultOk);
    void* object = nullptr;
    ASSERT_EQ(module.factory()->createInstance(info.cid, IComponent::iid, &object), kResultOk);
    auto* component = static_cast<IComponent*>(object);
    ByteStream stream(state_stream({}, "", 0));
    EXPECT_EQ(component->setState(&stream), kResultFalse);
    EXPECT_EQ(component->getState(&stream), kResultFalse);
    component->release();
}

}  // namespace
}  // namespace jsfx::test
