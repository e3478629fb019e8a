// Block processing seen from inside the processor: the lock protocol with
// the other threads, changes of silent blocks, slider updates, segment sizes
// and exceptions. The program is swapped for a recording test program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "support/test_program.h"
#include "vst3/processor.h"
#include "vst3/support/host_objects.h"
#include "vst3/support/plugin_module.h"
#include "vst3/support/process_block.h"

namespace jsfx::vst3 {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using test::ParameterChanges;
using test::ProcessBlock;
using test::TestProgram;

// Each test gets a processor initialized with no host context, set up for realtime 32-bit blocks
// of at most 1024 samples at 48 kHz, and activated. It is then given a recording program in place
// of the one it loaded.
class ProcessorBlock : public ::testing::Test {
protected:
    void SetUp() override {
        test::isolate_user_folders();
        processor = owned(new Processor());
        ASSERT_EQ(processor->initialize(nullptr), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, 1024, 48000};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        processor->setActive(true);
        // Record what the audio thread hands the program.
        auto recorder = std::make_unique<TestProgram>();
        program = recorder.get();
        // The block callback keeps the largest samplesblock the program was given, so a test can
        // check how the processor cut a host block into segments.
        program->block = [this](TestProgram& p) { largest_segment = std::max(largest_segment, p.samplesblock); };
        // For each sample, this records slider 2 as the program saw it and halves both channels.
        // An input of 0.5 therefore comes out as 0.25, which tells a processed block apart from a
        // silent or bypassed one.
        program->sample = [this](TestProgram& p) {
            attack_seen.push_back(p.slider_var(2));
            p.spl[0] = p.spl[0] * 0.5;
            p.spl[1] = p.spl[1] * 0.5;
        };
        // The swap comes after setActive. program keeps a raw pointer into the object that
        // program_host now owns, so it stays valid only while that program is installed.
        processor->shared->program_host.program = std::move(recorder);
    }

    Shared& shared() { return *processor->shared; }

    IPtr<Processor> processor;
    TestProgram* program = nullptr;
    double largest_segment = 0;
    std::vector<double> attack_seen;
};

// True only if every sample of every output channel is exactly zero. Tests fill the output with a
// nonzero value first, so an untouched buffer cannot pass.
bool all_zero(const ProcessBlock<float>& block) {
    for (const auto& channel : block.out)
        for (float v : channel)
            if (v != 0.0f) return false;
    return true;
}

// The host block is four times the set-up maximum of 1024, and the point at 3000 adds one more
// split. Even so, no segment handed to the program exceeds 1024, and every one of the 4096 samples
// is still run exactly once.
TEST_F(ProcessorBlock, SegmentsNeverExceedTheSetUpBlockSize) {
    ProcessBlock<float> block(4096);
    ParameterChanges changes;
    changes.add(2, 3000, 1.0);
    block.data.inputParameterChanges = &changes;
    processor->process(block.data);
    EXPECT_EQ(largest_segment, 1024);
    EXPECT_EQ(program->sample_calls, 4096);
}

// Slider 2 follows the normalized value linearly around 0.5: 0.6 gives (0.6 − 0.5) × 200 = 20, and
// 0.8 gives 60. The value at offset 0 holds for samples 0 to 99, and only the second of the two
// points at 100 is visible from sample 100 on.
TEST_F(ProcessorBlock, ChangesTakeEffectAtTheirOffsetInArrivalOrder) {
    ProcessBlock<float> block(256);
    ParameterChanges changes;
    changes.add(2, 0, 0.6);    // +20 %
    changes.add(2, 100, 0.7);  // +40 %
    changes.add(2, 100, 0.8);  // +60 %: the later point at one offset wins
    block.data.inputParameterChanges = &changes;
    processor->process(block.data);
    ASSERT_EQ(attack_seen.size(), 256u);
    EXPECT_DOUBLE_EQ(attack_seen[0], 20.0);
    EXPECT_DOUBLE_EQ(attack_seen[99], 20.0);
    EXPECT_DOUBLE_EQ(attack_seen[100], 60.0);
    EXPECT_DOUBLE_EQ(attack_seen[255], 60.0);
}

TEST_F(ProcessorBlock, EmptyBlockAppliesEveryPoint) {
    ProcessBlock<float> block(64);
    block.data.numSamples = 0;
    ParameterChanges changes;
    changes.add(2, 500, 0.75);  // beyond any length, kept in an empty block
    block.data.inputParameterChanges = &changes;
    processor->process(block.data);
    EXPECT_DOUBLE_EQ(program->slider_var(2), 50.0);
    EXPECT_EQ(program->sample_calls, 0);
}

// This thread already holds the mutex, so process must return a zeroed block without running the
// program. The parameter points are kept all the same: the next block starts from 0.9, which maps
// to 80, and parameter 1000 at 1.0 has made the bypass target true.
TEST_F(ProcessorBlock, HeldLockSilencesTheBlockButKeepsItsChanges) {
    ProcessBlock<float> block(256);
    block.load(std::vector<std::vector<float>>{std::vector<float>(256, 0.5f)}, 0);
    ParameterChanges changes;
    changes.add(2, 0, 0.6);
    changes.add(2, 10, 0.9);  // the last value of the silent block counts
    changes.add(1000, 0, 1.0);
    block.data.inputParameterChanges = &changes;
    block.fill_output(3.0f);
    {
        std::lock_guard<std::mutex> busy(shared().mutex);
        processor->process(block.data);
    }
    EXPECT_TRUE(all_zero(block));
    EXPECT_EQ(program->sample_calls, 0);

    // The second block carries no changes, so the values it sees can only have come from the
    // silent block.
    block.data.inputParameterChanges = nullptr;
    processor->process(block.data);
    ASSERT_FALSE(attack_seen.empty());
    EXPECT_DOUBLE_EQ(attack_seen.front(), 80.0);
    EXPECT_TRUE(processor->bypass.target);
}

// The holder releases after about 2 ms, well under the 10.7 ms that half of 1024 samples at 48 kHz
// allows. The audio thread should therefore get the lock, run the program and halve the 0.5 input
// to 0.25.
TEST_F(ProcessorBlock, WaitFlagMakesTheAudioThreadWaitForAShortHolder) {
    ProcessBlock<float> block(1024);  // 21 ms at 48 kHz: it waits up to half of that
    block.load(std::vector<std::vector<float>>{std::vector<float>(1024, 0.5f)}, 0);
    std::atomic<bool> done{false};
    std::thread audio;
    {
        // The lock is taken with true as its second argument before the audio thread starts. After
        // 2 ms, process must still be blocked rather than having given up with a silent block.
        SharedLock lock(shared(), true);
        audio = std::thread([&] {
            processor->process(block.data);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_FALSE(done);
    }
    audio.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(block.out[0][0], 0.25f);  // processed, not silent
}

// Half of 256 samples at 48 kHz is about 2.7 ms, and here the lock is held until process returns.
// process must therefore stop waiting on its own and output silence. The polling loop caps the
// wait at two seconds, so a process that waits forever fails instead of hanging the test.
TEST_F(ProcessorBlock, AHolderThatTakesLongerThanHalfTheBlockGetsASilentBlock) {
    ProcessBlock<float> block(256);  // 5.3 ms at 48 kHz
    block.load(std::vector<std::vector<float>>{std::vector<float>(256, 0.5f)}, 0);
    block.fill_output(3.0f);
    std::atomic<bool> done{false};
    std::thread audio;
    {
        // A snapshot whose @serialize waits for the disk: the lock stays
        // held until the block is over (or two seconds have passed).
        SharedLock lock(shared(), true);
        audio = std::thread([&] {
            processor->process(block.data);
            done = true;
        });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(done) << "the audio thread waited without bound";
    }
    audio.join();
    EXPECT_TRUE(all_zero(block));
    EXPECT_EQ(program->sample_calls, 0);
}

// A NaN slider never equals any host value, so the update goes through. 0.5 maps to 0, and the
// slider section is flagged to run.
TEST_F(ProcessorBlock, SliderHoldingNaNTakesTheHostValue) {
    program->slider_var(2) = std::numeric_limits<double>::quiet_NaN();
    processor->apply_parameter({0, 2, 0.5});
    EXPECT_EQ(program->slider_var(2), 0.0);
    EXPECT_TRUE(shared().program_host.sliders_changed);
}

// 0.6 maps to 20, exactly what the slider already holds, so apply_parameter leaves sliders_changed
// false. The flag is cleared first so that only this call could have set it.
TEST_F(ProcessorBlock, EchoOfTheCurrentValueRunsNoSliderSection) {
    program->slider_var(2) = 20.0;
    shared().program_host.sliders_changed = false;
    processor->apply_parameter({0, 2, 0.6});
    EXPECT_FALSE(shared().program_host.sliders_changed);
}

// Parameter 1001 carries an integer scaled by 65535, so 3/65535 gives back 3. A NaN leaves the
// earlier request in place, and infinity saturates at INT32_MAX.
TEST_F(ProcessorBlock, EditStateRequestsAreForwarded) {
    processor->apply_parameter({0, 1001, 3 / 65535.0});
    EXPECT_EQ(shared().requested_edit, 3);
    processor->apply_parameter({0, 1001, std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(shared().requested_edit, 3);
    processor->apply_parameter({0, 1001, std::numeric_limits<double>::infinity()});
    EXPECT_EQ(shared().requested_edit, INT32_MAX);
}

// The thrown exception must not escape process, which still returns kResultOk with a zeroed block.
// try_lock succeeding on this thread shows the mutex was released on the way out, and the unlock
// leaves it free again.
TEST_F(ProcessorBlock, AnExceptionInTheProgramGivesSilenceAndReleasesTheLock) {
    program->sample = [](TestProgram&) { throw std::runtime_error("section failed"); };
    ProcessBlock<float> block(256);
    block.fill_output(3.0f);
    EXPECT_EQ(processor->process(block.data), kResultOk);
    EXPECT_TRUE(all_zero(block));
    EXPECT_TRUE(shared().mutex.try_lock());
    shared().mutex.unlock();
}

// A pdc_delay of 500 set in the block callback becomes the reported latency and raises
// restart_pending. exchange(false) both checks and clears that flag, so the second block, with the
// same delay, shows that an unchanged value raises nothing. Non-finite values then saturate: an
// infinite delay gives UINT32_MAX and a NaN tail gives kNoTail.
TEST_F(ProcessorBlock, LatencyChangesArePublishedOnce) {
    program->block = [](TestProgram& p) { p.pdc_delay = 500; };
    shared().restart_pending = false;
    ProcessBlock<float> block(64);
    processor->process(block.data);
    EXPECT_EQ(processor->getLatencySamples(), 500u);
    EXPECT_TRUE(shared().restart_pending.exchange(false));
    processor->process(block.data);
    EXPECT_FALSE(shared().restart_pending);

    program->block = [](TestProgram& p) {
        p.pdc_delay = std::numeric_limits<double>::infinity();
        p.ext_tail_size = std::numeric_limits<double>::quiet_NaN();
    };
    processor->process(block.data);  // the bypass line's delay saturates too
    EXPECT_EQ(processor->getLatencySamples(), UINT32_MAX);
    EXPECT_EQ(processor->getTailSamples(), kNoTail);
}

// Every program sample is NaN. Once the fade started by the first block is over, the second block
// must pass the 0.5 input through unchanged and undelayed, so nothing the program writes reaches a
// fully bypassed output.
TEST_F(ProcessorBlock, FullyBypassedOutputIgnoresAProgramGoneWrong) {
    program->sample = [](TestProgram& p) { p.spl[0] = p.spl[1] = std::numeric_limits<double>::quiet_NaN(); };
    ProcessBlock<float> block(1024);
    block.load(std::vector<std::vector<float>>{std::vector<float>(1024, 0.5f)}, 0);
    ParameterChanges bypass_on;
    bypass_on.add(1000, 0, 1.0);
    block.data.inputParameterChanges = &bypass_on;
    processor->process(block.data);  // publishes this program's latency (0) and fades
    block.data.inputParameterChanges = nullptr;
    processor->process(block.data);
    for (float v : block.out[0]) ASSERT_EQ(v, 0.5f);
}

// Calling setupProcessing with the set-up already in force leaves init_calls unchanged. Changing
// only the sample rate runs init exactly once, and the bypass ring length is then checked at the
// new rate.
TEST_F(ProcessorBlock, SameSetUpTwiceRunsNoInit) {
    const int before = program->init_calls;
    ProcessSetup setup{kRealtime, kSample32, 1024, 48000};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(program->init_calls, before);
    setup.sampleRate = 44100;
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(program->init_calls, before + 1);
    EXPECT_EQ(processor->bypass.ring_length(), 131072u);
}

}  // namespace
}  // namespace jsfx::vst3
