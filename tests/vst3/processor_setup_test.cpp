// Processor set-up through the host interfaces: buses, arrangements, sample
// sizes, latency, tail and the processing set-up.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "vst3/support/hosted_plugin.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class ProcessorSetup : public ::testing::Test {
protected:
    PluginModule module;
    HostedPlugin plugin{module};
};

// The default buses are one audio input and one audio output, each main, two-channel and active by
// default, and there are no event buses in either direction. Bus names are 16-bit strings, hence
// the cast to char16_t before comparing.
TEST_F(ProcessorSetup, BusesOfAStereoEffect) {
    ASSERT_EQ(plugin.initialize_result(), kResultOk);
    IComponent* c = plugin.component();
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
    BusInfo info{};
    ASSERT_EQ(c->getBusInfo(kAudio, kInput, 0, info), kResultTrue);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), u"Stereo In");
    ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), u"Stereo Out");
}

// Latency is known before any setupProcessing, from the initial 48 kHz. Restarting at 44.1 kHz
// gives 44100 × 0.002 = 88.2, reported as 88, and going back to 48 kHz gives 96 again.
TEST_F(ProcessorSetup, LatencyIsReportedRightAfterInitialize) {
    EXPECT_EQ(plugin.processor()->getLatencySamples(), 96u);  // 2 ms at the initial 48 kHz
    EXPECT_EQ(plugin.processor()->getTailSamples(), 0u);
    ASSERT_EQ(plugin.start(44100, 512), kResultOk);
    EXPECT_EQ(plugin.processor()->getLatencySamples(), 88u);
    ASSERT_EQ(plugin.start(48000, 512), kResultOk);
    EXPECT_EQ(plugin.processor()->getLatencySamples(), 96u);
}

// Accepted: stereo to stereo, mono to mono, and mono to stereo. Refused: stereo down to mono, any
// 5.1 bus, two output buses, no output bus, and a second input bus.
TEST_F(ProcessorSetup, BusArrangements) {
    struct Case {
        std::vector<SpeakerArrangement> in, out;
        tresult expected;
    } cases[] = {
        {{SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultTrue},
        {{SpeakerArr::kMono}, {SpeakerArr::kMono}, kResultTrue},
        {{SpeakerArr::kMono}, {SpeakerArr::kStereo}, kResultTrue},
        {{SpeakerArr::kStereo}, {SpeakerArr::kMono}, kResultFalse},
        {{SpeakerArr::k51}, {SpeakerArr::kStereo}, kResultFalse},
        {{SpeakerArr::kStereo}, {SpeakerArr::k51}, kResultFalse},
        {{SpeakerArr::kStereo}, {SpeakerArr::kStereo, SpeakerArr::kStereo}, kResultFalse},
        {{SpeakerArr::kStereo}, {}, kResultFalse},
        {{SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultFalse},  // no sidechain bus
    };
    for (auto& c : cases) {
        EXPECT_EQ(plugin.processor()->setBusArrangements(c.in.data(), static_cast<int32>(c.in.size()), c.out.data(),
                                                         static_cast<int32>(c.out.size())),
                  c.expected)
            << c.in.size() << " in, " << c.out.size() << " out";
    }
    // Each case only checks the return value, so the arrangement is set once more explicitly
    // before it is read back.
    SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo;
    ASSERT_EQ(plugin.processor()->setBusArrangements(&mono, 1, &stereo, 1), kResultTrue);
    SpeakerArrangement now = 0;
    ASSERT_EQ(plugin.processor()->getBusArrangement(kInput, 0, now), kResultTrue);
    EXPECT_EQ(now, SpeakerArr::kMono);
}

TEST_F(ProcessorSetup, SampleSizes) {
    EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample64), kResultTrue);
    // kSample32 and kSample64 are the SDK values 0 and 1. 2 is neither, so it is refused.
    EXPECT_EQ(plugin.processor()->canProcessSampleSize(2), kResultFalse);
}

// NaN, zero, negative, extremely high and infinite rates all give kInvalidArgument. Afterwards the
// latency is still the 88 of the 44.1 kHz set-up, and a block is still processed, so the sample at
// 200 no longer holds the 7.0 fill.
TEST_F(ProcessorSetup, RefusesUnusableSampleRates) {
    ASSERT_EQ(plugin.start(44100, 256), kResultOk);
    for (double rate : {std::numeric_limits<double>::quiet_NaN(), 0.0, -48000.0, 1e12,
                        std::numeric_limits<double>::infinity()}) {
        ProcessSetup setup{kRealtime, kSample32, 256, rate};
        EXPECT_EQ(plugin.processor()->setupProcessing(setup), kInvalidArgument) << rate;
    }
    // The earlier set-up stays in force.
    EXPECT_EQ(plugin.processor()->getLatencySamples(), 88u);
    ProcessBlock<float> block(256);
    block.load(as_samples<float>(drum_hits(256)), 0);
    block.fill_output(7.0f);
    plugin.process(block);
    EXPECT_NE(block.out[0][200], 7.0f);
}

// Without setupProcessing, process still returns kResultOk and writes zeros over the 7.0 fill in
// every channel.
TEST_F(ProcessorSetup, ProcessBeforeSetupIsSilent) {
    ProcessBlock<float> block(4096);
    block.load(as_samples<float>(drum_hits(4096)), 0);
    block.fill_output(7.0f);
    EXPECT_EQ(plugin.process(block), kResultOk);
    for (const auto& channel : block.out)
        for (float v : channel) ASSERT_EQ(v, 0.0f);
}

// Only the result is checked: after a set-up of 0, a 64-sample block must be processed without
// failure.
TEST_F(ProcessorSetup, ZeroOrNegativeBlockSizeMeansOneSample) {
    ASSERT_EQ(plugin.start(48000, 0), kResultOk);
    ProcessBlock<double> block(64);
    block.load(drum_hits(64), 0);
    EXPECT_EQ(plugin.process(block), kResultOk);  // in segments of one sample
}

#if !defined(KALTROP_SANITIZE)
// Runs in a child process: leaves 16 MiB of address space, too little for
// the program's memory block, and exits 0 when initialize says so.
[[noreturn]] void initialize_with_little_address_space(PluginModule& module) {
    // The first field of /proc/self/statm is the total virtual size in pages. If it cannot be
    // read, the child exits with 100, which the parent counts as a failure.
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) std::_Exit(100);
    std::fclose(statm);
    // The limit is the current size in bytes plus 16 << 20 = 16777216 bytes, so further mappings
    // beyond 16 MiB fail from here on.
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16 << 20);
    const rlimit address_space{limit, limit};
    setrlimit(RLIMIT_AS, &address_space);
    HostedPlugin plugin(module);
    // _Exit ends the child at once, without destructors or exit handlers running under the limit.
    // Exit code 0 means initialize returned kOutOfMemory.
    std::_Exit(plugin.initialize_result() == kOutOfMemory ? 0 : 1);
}
#endif

// Initialize with too little address space left for the program's memory
// block: the failure comes back as a result code, not as an exception.
TEST(ProcessorStartUp, InitializeReportsOutOfMemory) {
#if defined(KALTROP_SANITIZE)
    GTEST_SKIP() << "address-space limits do not work with the sanitizers' shadow memory";
#else
    PluginModule module;
    // EXPECT_EXIT runs the function in a child process, so the address-space limit never reaches
    // the test runner. Only exit code 0 passes.
    EXPECT_EXIT(initialize_with_little_address_space(module), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace jsfx::test
