// Block processing through the host interfaces: soft bypass, 32/64-bit
// agreement, sample-accurate parameter changes, oversized blocks and no
// allocation on the audio thread.
#include <gtest/gtest.h>

#include <cmath>

#include "support/alloc_counter.h"
#include "vst3/support/hosted_plugin.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID attack_id = 2;
constexpr ParamID bypass_id = 1000;

// module is declared before plugin, so it is constructed first and is alive when plugin's
// initializer takes it by reference. Destruction runs in the opposite order.
class ProcessorProcess : public ::testing::Test {
protected:
    PluginModule module;
    HostedPlugin plugin{module};
};

// The changes reach only the first block, because the pointer is cleared after the first process
// call. Output is appended block by block, so output index i lines up with input index i. From
// sample 480 on, each value must equal the input 96 samples earlier, bit for bit.
TEST_F(ProcessorProcess, BypassFadesToTheInputDelayedByTheLatency) {
    ASSERT_EQ(plugin.start(48000, 512), kResultOk);
    const uint32 latency = plugin.processor()->getLatencySamples();
    ASSERT_EQ(latency, 96u);
    const auto input = as_samples<float>(drum_hits(48000));
    ProcessBlock<float> block(512);
    ParameterChanges changes;
    changes.add(attack_id, 0, 0.9);  // a clearly audible setting, so processed and dry differ
    changes.add(bypass_id, 0, 1.0);
    block.data.inputParameterChanges = &changes;

    std::vector<std::vector<float>> output(2);
    for (size_t start = 0; start < input[0].size(); start += 512) {
        block.load(input, start);
        plugin.process(block);
        block.data.inputParameterChanges = nullptr;
        for (int c = 0; c < 2; ++c) output[c].insert(output[c].end(), block.out[c].begin(), block.out[c].end());
    }
    // The fade takes 480 samples; from then on the output is the dry input, 96 samples late, exactly.
    size_t mismatches = 0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 480; i < input[c].size(); ++i)
            if (output[c][i] != (i >= latency ? input[c][i - latency] : 0.0f)) ++mismatches;
    EXPECT_EQ(mismatches, 0u);
}

// Bypass goes on at block 0 and off at block 10 of 38. The last 256 output samples are compared
// exactly and must match those of an instance that was never bypassed.
TEST_F(ProcessorProcess, BypassOffFadesBackToTheProgram) {
    HostedPlugin reference(module);
    ASSERT_EQ(plugin.start(48000, 256), kResultOk);
    ASSERT_EQ(reference.start(48000, 256), kResultOk);
    const auto input = as_samples<double>(drum_hits(256 * 38));
    ProcessBlock<double> block(256);
    ParameterChanges on, off;
    on.add(bypass_id, 0, 1.0);
    off.add(bypass_id, 0, 0.0);
    std::vector<double> last;
    for (size_t start = 0, n = 0; start < input[0].size(); start += 256, ++n) {
        block.load(input, start);
        block.data.inputParameterChanges = n == 0 ? &on : n == 10 ? &off : nullptr;
        plugin.process(block);
        last = block.out[0];
    }
    // Long after switching back, the output equals an instance never bypassed.
    const auto expected = run_through(reference, input, 256);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(last[i], expected[0][input[0].size() - 256 + i]) << i;
}

// Both instances get the same signal, one as floats and one as doubles. Every 32-bit output sample
// must equal the 64-bit one rounded to float, so the two paths agree bit for bit, not within a
// tolerance.
TEST_F(ProcessorProcess, ThirtyTwoAndSixtyFourBitsAgree) {
    HostedPlugin wide(module);
    ASSERT_EQ(plugin.start(48000, 512, kSample32), kResultOk);
    ASSERT_EQ(wide.start(48000, 512, kSample64), kResultOk);
    const auto signal = drum_hits(24000);
    const auto narrow_out = run_through(plugin, as_samples<float>(signal), 512);
    const auto wide_out = run_through(wide, as_samples<double>(signal), 512);
    size_t mismatches = 0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < signal[c].size(); ++i)
            if (narrow_out[c][i] != static_cast<float>(wide_out[c][i])) ++mismatches;
    EXPECT_EQ(mismatches, 0u);
}

// One 256-sample block with a point at 100 must give exactly the output of a 100-sample block
// followed by a 156-sample block whose point sits at 0. The point therefore takes effect from its
// own sample and not before.
TEST_F(ProcessorProcess, AParameterPointSplitsTheBlock) {
    HostedPlugin split(module);
    ASSERT_EQ(plugin.start(48000, 256), kResultOk);
    ASSERT_EQ(split.start(48000, 256), kResultOk);
    const auto input = as_samples<float>(drum_hits(256, 128));

    ProcessBlock<float> whole(256);
    whole.load(input, 0);
    ParameterChanges at_100;
    at_100.add(attack_id, 100, 0.95);
    whole.data.inputParameterChanges = &at_100;
    plugin.process(whole);

    ProcessBlock<float> first(100), second(156);
    first.load(input, 0);
    second.load(input, 100);
    ParameterChanges at_0;
    at_0.add(attack_id, 0, 0.95);
    second.data.inputParameterChanges = &at_0;
    split.process(first);
    split.process(second);

    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 100; ++i) ASSERT_EQ(whole.out[c][i], first.out[c][i]) << i;
        for (int i = 100; i < 256; ++i) ASSERT_EQ(whole.out[c][i], second.out[c][i - 100]) << i;
    }
}

// Offsets 256 (one past the last sample of a 256-sample block) and -1 fall outside the block. They
// are ignored, not carried into the next block, since both blocks must match an instance that
// never got them.
TEST_F(ProcessorProcess, PointsBeyondTheBlockAreDropped) {
    HostedPlugin untouched(module);
    ASSERT_EQ(plugin.start(48000, 256), kResultOk);
    ASSERT_EQ(untouched.start(48000, 256), kResultOk);
    const auto input = as_samples<float>(drum_hits(512, 200));
    ProcessBlock<float> a(256), b(256);
    ParameterChanges late;
    late.add(attack_id, 256, 1.0);
    late.add(attack_id, -1, 1.0);
    for (size_t start : {size_t{0}, size_t{256}}) {
        a.load(input, start);
        b.load(input, start);
        a.data.inputParameterChanges = start == 0 ? &late : nullptr;
        plugin.process(a);
        untouched.process(b);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(a.out[0][i], b.out[0][i]);
    }
}

// Both instances announce 1024 samples. One gets the signal in 4096-sample blocks, which the
// processor must cut up itself, and its whole output must match the other's exactly.
TEST_F(ProcessorProcess, BlocksLongerThanAnnouncedRunInSegments) {
    HostedPlugin segmented(module);
    ASSERT_EQ(plugin.start(48000, 1024), kResultOk);
    ASSERT_EQ(segmented.start(48000, 1024), kResultOk);
    const auto input = as_samples<float>(drum_hits(4096, 1500));
    // One block of 4096 (four times the announced size) must equal four blocks of 1024.
    const auto long_block = run_through(plugin, input, 4096);
    const auto short_blocks = run_through(segmented, input, 1024);
    EXPECT_EQ(long_block, short_blocks);
}

// The arrangement is changed before start. Feeding the single mono channel must give the same two
// output channels as a stereo instance fed that channel on both inputs.
TEST_F(ProcessorProcess, MonoInputFeedsBothChannels) {
    HostedPlugin stereo(module);
    SpeakerArrangement mono = SpeakerArr::kMono, out = SpeakerArr::kStereo;
    ASSERT_EQ(plugin.processor()->setBusArrangements(&mono, 1, &out, 1), kResultTrue);
    ASSERT_EQ(plugin.start(48000, 512), kResultOk);
    ASSERT_EQ(stereo.start(48000, 512), kResultOk);
    auto left = as_samples<float>(drum_hits(2048));
    const std::vector<std::vector<float>> mono_input{left[0]};
    const std::vector<std::vector<float>> doubled{left[0], left[0]};
    ProcessBlock<float> block(2048, 1, 2);
    block.load(mono_input, 0);
    plugin.process(block);
    const auto expected = run_through(stereo, doubled, 2048);
    EXPECT_EQ(block.out[0], expected[0]);
    EXPECT_EQ(block.out[1], expected[1]);
}

// A third output channel, filled with 5.0, must come back zeroed, while the first channel must
// have been changed by processing.
TEST_F(ProcessorProcess, ExtraOutputChannelsAreSilent) {
    ASSERT_EQ(plugin.start(48000, 256), kResultOk);
    ProcessBlock<float> block(256, 2, 3);
    block.load(as_samples<float>(drum_hits(256, 100)), 0);
    block.fill_output(5.0f);
    plugin.process(block);
    for (float v : block.out[2]) ASSERT_EQ(v, 0.0f);
    EXPECT_NE(block.out[0], std::vector<float>(256, 5.0f));
}

// Only process calls run inside the AllocationScope; start, loading and choosing the changes
// happen outside it. Of 44100 samples, 86 full blocks of 512 run (86 × 512 = 44032), and the last
// 68 samples are skipped.
template <typename Sample>
size_t allocations_while_processing(HostedPlugin& plugin, int32 sample_size) {
    EXPECT_EQ(plugin.start(44100, 512, sample_size), kResultOk);
    const auto input = as_samples<Sample>(drum_hits(44100));
    ProcessBlock<Sample> block(512);
    ParameterChanges changes, bypass_on, bypass_off;
    // These are 64 points spread over parameters 1 to 10. For example, p = 15 gives parameter 6 at
    // offset 555 mod 512 = 43, with value 1/7.
    for (int p = 0; p < 64; ++p) changes.add(1 + (p % 10), (p * 37) % 512, (p % 7) / 7.0);
    bypass_on.add(bypass_id, 300, 1.0);
    bypass_off.add(bypass_id, 20, 0.0);
    size_t count = 0;
    for (size_t start = 0, n = 0; start + 512 <= input[0].size(); start += 512, ++n) {
        block.load(input, start);
        // Blocks 1, 6, 11 and so on get the 64 points. Blocks 20 and 40 are multiples of 5, so the
        // bypass blocks never collide with them.
        block.data.inputParameterChanges = n % 5 == 1 ? &changes : n == 20 ? &bypass_on : n == 40 ? &bypass_off : nullptr;
        AllocationScope scope;
        plugin.process(block);
        count += scope.count();
    }
    return count;
}

// Each sample size runs on its own instance, so the 64-bit run does not start from state left by
// the 32-bit one.
TEST_F(ProcessorProcess, NoHeapAllocationOnTheAudioThread) {
    EXPECT_EQ(allocations_while_processing<float>(plugin, kSample32), 0u);
    HostedPlugin wide(module);
    EXPECT_EQ(allocations_while_processing<double>(wide, kSample64), 0u);
}

TEST(AllocationCounter, SeesAllocationsInsideThePlugIn) {
    // Guards the test above: the plug-in's operator new must reach the counting one.
    PluginModule module;
    PClassInfo info{};
    ASSERT_EQ(module.factory()->getClassInfo(0, &info), kResultOk);
    void* object = nullptr;
    size_t count = 0;
    {
        AllocationScope scope;
        // The count covers createInstance only. A nonzero count shows the counter sees the
        // plug-in's allocations, without which the zero above would prove nothing.
        ASSERT_EQ(module.factory()->createInstance(info.cid, IComponent::iid, &object), kResultOk);
        count = scope.count();
    }
    // createInstance handed over a reference, and it is dropped only after the scope has closed,
    // so freeing is not counted.
    static_cast<IComponent*>(object)->release();
    EXPECT_GT(count, 0u);
}

}  // namespace
}  // namespace jsfx::test
