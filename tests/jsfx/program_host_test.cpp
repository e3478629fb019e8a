/*
 * Tests drive a ProgramHost wrapped around a TestProgram and read the program's counters and
 * fields to check several things: when the init, slider, block and sample sections run, how audio
 * and MIDI move between caller buffers and the program, and how state is saved and loaded. The
 * fixture builds one host per test and keeps a raw pointer to the program for direct access. It
 * feeds blocks through four channels of 4096-frame buffers. Two later tests build their own hosts
 * to compare bound sample loops with the default loop.
 */
#include "jsfx/program_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/alloc_counter.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

using test::test_descriptor;
using test::TestProgram;

class HostFixture : public ::testing::Test {
protected:
    HostFixture() {
        // The raw pointer is read before `owned` goes to the host, so tests can reach TestProgram
        // fields directly for as long as `host` lives.
        std::unique_ptr<Program> owned = std::make_unique<TestProgram>();
        program = static_cast<TestProgram*>(owned.get());
        host = std::make_unique<ProgramHost>(owned, &test_descriptor);
    }

    // Runs one block of `length` frames through the stereo buffers.
    void run(int32_t length, int32_t inputs = 2, int32_t outputs = 2) {
        // The pointer arrays are rebuilt on every call from the four vectors, and
        // `inputs`/`outputs` decide how many the host sees. For example, run(1, 1, 2) exposes only
        // in[0] while out[0] and out[1] receive output.
        in_ptr = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
        out_ptr = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
        host->run_block(in_ptr.data(), inputs, out_ptr.data(), outputs, length, nullptr, nullptr);
    }

    TestProgram* program;
    std::unique_ptr<ProgramHost> host;
    std::vector<double> in[4] = {std::vector<double>(4096), std::vector<double>(4096), std::vector<double>(4096),
                                 std::vector<double>(4096)};
    // Outputs start at 9 so a frame the host never wrote can be told apart from a written zero.
    std::vector<double> out[4] = {std::vector<double>(4096, 9), std::vector<double>(4096, 9),
                                  std::vector<double>(4096, 9), std::vector<double>(4096, 9)};
    std::vector<const double*> in_ptr;
    std::vector<double*> out_ptr;
};

TEST_F(HostFixture, ConstructionSetsDefaultsAndTransport) {
    EXPECT_EQ(program->slider_var(1), 1);
    EXPECT_EQ(program->slider_var(2), -6);
    EXPECT_EQ(program->ts_num, 0);
    EXPECT_EQ(program->ts_denom, 4);
    EXPECT_EQ(program->gmem_name, "KaltropTest");
    EXPECT_TRUE(program->gmem_block);
    EXPECT_TRUE(host->need_init);
    EXPECT_TRUE(host->first_run);
}

TEST_F(HostFixture, InitRunsOnceAndClearsOnlyWhenAllowed) {
    program->pdc_delay = 7;
    // set_processing before the first run_init supplies the sample rate and block size that init
    // copies into the program. Init also resets pdc_delay to 0.
    host->set_processing(256, 44100);
    host->run_init(false);
    EXPECT_EQ(program->init_calls, 1);
    EXPECT_EQ(program->clear_calls, 0);  // the first run never clears
    EXPECT_EQ(program->pdc_delay, 0);
    EXPECT_EQ(program->srate, 44100);
    EXPECT_EQ(program->samplesblock, 256);
    EXPECT_TRUE(host->sliders_changed);
    // The test descriptor keeps variables.
    host->run_init(false);
    EXPECT_EQ(program->clear_calls, 0);

    // A copy with keep_variables cleared makes the next init clear variables. The original is
    // restored so the host does not keep pointing at this stack copy once the test ends.
    ProgramDescriptor clearing = test_descriptor;
    clearing.keep_variables = 0;
    host->descriptor = &clearing;
    host->run_init(false);
    EXPECT_EQ(program->clear_calls, 1);
    host->descriptor = &test_descriptor;
}

TEST_F(HostFixture, NoInitFlagSkipsInitUnlessForced) {
    host->run_init(false);
    // With ext_noinit set, an unforced run_init skips init but still takes the new srate and marks
    // sliders changed. run_init(true) overrides the flag.
    program->ext_noinit = 1;
    host->sliders_changed = false;
    host->set_processing(128, 96000);
    host->run_init(false);
    EXPECT_EQ(program->init_calls, 1);
    EXPECT_EQ(program->srate, 96000);
    EXPECT_TRUE(host->sliders_changed);
    host->run_init(true);
    EXPECT_EQ(program->init_calls, 2);
}

TEST_F(HostFixture, SliderChangesRunSliderSectionOnce) {
    // The first block runs init and then one slider section. Setting slider 2 to -6, its default,
    // marks no change.
    run(16);
    EXPECT_EQ(program->slider_calls, 1);  // after init
    host->set_slider(2, true, -6);
    run(16);
    EXPECT_EQ(program->slider_calls, 1);  // equal value changes nothing
    host->set_slider(2, true, 3);
    run(16);
    EXPECT_EQ(program->slider_calls, 2);
    EXPECT_EQ(program->slider_var(2), 3);
    // NaN compares unequal to everything, so writing 3 over a NaN slider counts as a change even
    // though 3 was the last value set.
    program->slider_var(2) = std::numeric_limits<double>::quiet_NaN();
    host->set_slider(2, true, 3);  // NaN always differs
    EXPECT_EQ(program->slider_var(2), 3);
    EXPECT_TRUE(host->sliders_changed);
}

TEST_F(HostFixture, StartOfPlaybackRerunsInit) {
    run(8);
    // While stopped, transport values go straight into the program. Switching to playing sets
    // need_init, so the next block runs init a second time; later updates that stay playing do
    // not.
    host->set_transport(false, 3, 8, 90, 1.5, 2.0);
    EXPECT_EQ(program->play_state, 0);
    EXPECT_EQ(program->ts_num, 3);
    EXPECT_EQ(program->tempo, 90);
    host->set_transport(true, 3, 8, 90, 1.5, 2.0);
    EXPECT_TRUE(host->need_init);
    run(8);
    EXPECT_EQ(program->init_calls, 2);
    host->set_transport(true, 3, 8, 90, 1.6, 2.1);  // still playing
    EXPECT_FALSE(host->need_init);
}

TEST_F(HostFixture, SamplesPassWithTheDenormalOffset) {
    // The sample section swaps the two channels, and the host adds 1e-16 to each input first. So
    // out[0] gets the 0.0 input plus the offset and out[1] gets 0.5 plus it; setting ext_nodenorm
    // drops the offset.
    program->sample = [](TestProgram& p) {
        p.a += 1;
        std::swap(p.spl[0], p.spl[1]);
    };
    in[0][0] = 0.5;
    in[1][0] = 0.0;
    run(4);
    EXPECT_EQ(program->sample_calls, 4);
    EXPECT_EQ(out[0][0], 1e-16);
    EXPECT_EQ(out[1][0], 0.5 + 1e-16);
    EXPECT_EQ(program->num_ch, 2);
    EXPECT_EQ(program->samplesblock, 4);
    EXPECT_EQ(out[0][4], 9);  // past the block: untouched

    program->ext_nodenorm = 1;
    run(1);
    EXPECT_EQ(out[0][0], 0.0);
}

TEST_F(HostFixture, MissingInputsReadAsOffsetAndExtraChannelsPassOrClear) {
    for (int c = 0; c < 4; ++c) in[c][0] = c + 1;
    // Only one input is supplied, so the program's second channel reads as the bare offset, and
    // num_ch follows the input count.
    run(1, 1, 2);
    EXPECT_EQ(out[1][0], 1e-16);  // second program input not supplied
    EXPECT_EQ(program->num_ch, 1);

    // The passed-through channels carry no offset: out[2] equals in[2] exactly.
    run(1, 4, 4);
    EXPECT_EQ(out[2][0], 3);  // channels the program does not produce pass through
    EXPECT_EQ(out[3][0], 4);

    run(1, 2, 4);
    EXPECT_EQ(out[2][0], 0);  // outputs without an input are cleared
    EXPECT_EQ(out[3][0], 0);
}

TEST_F(HostFixture, InPlaceBuffersWork) {
    program->sample = [](TestProgram& p) { p.spl[0] *= 2; };
    for (int i = 0; i < 8; ++i) in[0][i] = i;
    // One pointer array serves as both input and output, so each frame must be read before it is
    // written. Frame 3, for example, ends as 2 * (3 + 1e-16).
    double* io[2] = {in[0].data(), in[1].data()};
    host->run_block(io, 2, io, 2, 8, nullptr, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(in[0][i], 2 * (i + 1e-16));
}

TEST_F(HostFixture, ZeroLengthBlockRunsSectionsButTouchesNoSample) {
    // A zero-length block still runs init, slider and block once each but no @sample, so out keeps
    // its 9.
    run(0);
    EXPECT_EQ(program->init_calls, 1);
    EXPECT_EQ(program->slider_calls, 1);
    EXPECT_EQ(program->block_calls, 1);
    EXPECT_EQ(program->sample_calls, 0);
    EXPECT_EQ(out[0][0], 9);
}

TEST_F(HostFixture, MidiOutputIsCopiedToTheCaller) {
    // The block section pushes one event at offset 3. Even with no audio and zero length, the host
    // hands midi_in to the program and copies its midi_out into the caller's vector.
    program->block = [](TestProgram& p) { p.midi_out.push_back({3, 0x90, 1, 2, 0}); };
    std::vector<MidiEvent> midi_in = {{0, 0x80, 5, 0, 0}};
    std::vector<MidiEvent> midi_out;
    host->run_block(nullptr, 0, nullptr, 0, 0, &midi_in, &midi_out);
    ASSERT_EQ(midi_out.size(), 1u);
    EXPECT_EQ(midi_out[0].offset, 3);
    EXPECT_EQ(program->midi_in.size(), 1u);
}

TEST_F(HostFixture, SerializeRoundTrip) {
    // Writing appends the eight bytes of `a`; reading copies them into `b` only when enough bytes
    // are present. The round trip therefore moves 12.5 from a to b, and the stream pointer is
    // cleared after each call.
    program->serialize = [](TestProgram& p) {
        ASSERT_NE(p.serialize_stream, nullptr);
        if (p.serialize_writing) {
            p.serialize_stream->append(reinterpret_cast<const char*>(&p.a), sizeof p.a);
        } else if (p.serialize_stream->size() >= sizeof p.b) {
            std::memcpy(&p.b, p.serialize_stream->data(), sizeof p.b);
        }
    };
    program->a = 12.5;
    host->sliders_changed = false;
    const std::string bytes = host->save_state();
    EXPECT_EQ(bytes.size(), sizeof(double));
    EXPECT_EQ(program->serialize_stream, nullptr);
    EXPECT_TRUE(program->serialize_writing);
    host->load_state(bytes);
    EXPECT_EQ(program->b, 12.5);
    EXPECT_FALSE(program->serialize_writing);
    EXPECT_EQ(program->serialize_stream, nullptr);
    EXPECT_TRUE(host->sliders_changed);
}

// With no serialize section set by the test, save_state yields no bytes.
TEST_F(HostFixture, EmptySerializeGivesEmptyState) { EXPECT_TRUE(host->save_state().empty()); }

// The first 512-frame block, with a slider change, warms up the host. After that, fifty blocks
// with transport changes, slider changes and 100 MIDI events each must not allocate. midi_out is
// reserved so appending to it does not count.
TEST_F(HostFixture, BlocksAllocateNothingAfterWarmUp) {
    program->sample = [](TestProgram& p) { p.spl[0] = -p.spl[0]; };
    std::vector<MidiEvent> midi_in(100, MidiEvent{1, 0x90, 60, 100, 0});
    std::vector<MidiEvent> midi_out;
    midi_out.reserve(1024);
    host->set_slider(1, true, 2);
    run(512);
    test::AllocationScope scope;
    for (int i = 0; i < 50; ++i) {
        host->set_transport(true, 4, 4, 120, i, i);
        host->set_slider(2, true, i);
        host->run_block(in_ptr.data(), 2, out_ptr.data(), 2, 512, &midi_in, &midi_out);
    }
    EXPECT_EQ(scope.count(), 0u);
}

// A program type of its own for the bound sample loop: its @sample mixes the
// channels and counts frames, so a loop that skipped, repeated or reordered
// work would show in the output.
class MixingProgram final : public TestProgram {
public:
    // Each output depends on both inputs and the frame count. Ignoring the offset, frame 1 with
    // inputs 0 and 1 gives spl0 = -0.5 and spl1 = 0.001.
    void on_sample() override {
        ++frames;
        const double left = spl[0];
        spl[0] = 0.75 * left - 0.5 * spl[1];
        spl[1] = left * spl[1] + frames * 1e-3;
    }
    double frames = 0;
};

// Each case builds a fresh host that processes the same 1000 frames in blocks of 300, 300, 300 and
// 100 (the last from min(300, 1000 - 900)). Every result must match the default loop byte for
// byte, and the frame count shows that each frame ran exactly once.
TEST(ProgramHostSampleLoop, TheBoundLoopMatchesTheVirtualCallBitForBit) {
    std::vector<double> in_l(1000), in_r(1000);
    for (size_t i = 0; i < in_l.size(); ++i) {
        in_l[i] = std::sin(0.01 * static_cast<double>(i));
        // Every seventh right-channel sample is exactly zero.
        in_r[i] = i % 7 == 0 ? 0.0 : std::cos(0.03 * static_cast<double>(i));
    }
    struct Case {
        const char* name;
        SampleLoop loop;
    } cases[] = {
        {"virtual call", SampleLoop{}},
        {"bound to the type", sample_loop_of<MixingProgram>()},
        {"bound to another type (not used)", sample_loop_of<TestProgram>()},
    };
    std::vector<std::vector<double>> results;
    for (const Case& c : cases) {
        std::unique_ptr<Program> owned = std::make_unique<MixingProgram>();
        auto* program = static_cast<MixingProgram*>(owned.get());
        ProgramHost host(owned, &test_descriptor);
        host.use_sample_loop(c.loop);
        std::vector<double> out_l(in_l.size()), out_r(in_l.size());
        for (size_t start = 0; start < in_l.size(); start += 300) {
            const auto length = static_cast<int32_t>(std::min<size_t>(300, in_l.size() - start));
            const double* inputs[2] = {in_l.data() + start, in_r.data() + start};
            double* outputs[2] = {out_l.data() + start, out_r.data() + start};
            host.run_block(inputs, 2, outputs, 2, length, nullptr, nullptr);
        }
        EXPECT_EQ(program->frames, 1000) << c.name;
        // Left and right are joined so one memcmp covers both channels.
        out_l.insert(out_l.end(), out_r.begin(), out_r.end());
        results.push_back(out_l);
    }
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(std::memcmp(results[0].data(), results[i].data(), results[0].size() * sizeof(double)), 0)
            << cases[i].name;
}

// A program type with a block loop of its own: the bound loop hands it each
// stereo block whole, with the block's channels and the denormal offset.
class BlockProgram final : public TestProgram {
public:
    void on_sample() override { ++frame_calls; }
    // Records every StereoFrames it receives, then writes in0 plus the block's offset to out0 and
    // the negated in1 to out1.
    void run_frames(const StereoFrames& frames) {
        blocks.push_back(frames);
        for (int32_t i = 0; i < frames.length; ++i) {
            frames.out0[i] = frames.in0[i] + frames.offset;
            frames.out1[i] = -frames.in1[i];
        }
    }
    int frame_calls = 0;
    std::vector<StereoFrames> blocks;
};

// on_sample never runs, and the recorded pointers equal the caller's buffers. out_l[0] ends as
// 0.5, not 0.5 + 1e-16, because the second block, run with offset 0, wrote it last.
TEST(ProgramHostSampleLoop, AProgramWithItsOwnBlockLoopGetsEachStereoBlockWhole) {
    std::unique_ptr<Program> owned = std::make_unique<BlockProgram>();
    auto* program = static_cast<BlockProgram*>(owned.get());
    ProgramHost host(owned, &test_descriptor);
    host.use_sample_loop(sample_loop_of<BlockProgram>());
    std::vector<double> in_l(64, 0.5), in_r(64, 0.25), out_l(64), out_r(64);
    const double* inputs[2] = {in_l.data(), in_r.data()};
    double* outputs[2] = {out_l.data(), out_r.data()};
    host.run_block(inputs, 2, outputs, 2, 64, nullptr, nullptr);
    program->ext_nodenorm = 1;
    host.run_block(inputs, 2, outputs, 2, 40, nullptr, nullptr);

    EXPECT_EQ(program->frame_calls, 0);
    ASSERT_EQ(program->blocks.size(), 2u);
    const StereoFrames& first = program->blocks[0];
    EXPECT_EQ(first.in0, in_l.data());
    EXPECT_EQ(first.in1, in_r.data());
    EXPECT_EQ(first.out0, out_l.data());
    EXPECT_EQ(first.out1, out_r.data());
    EXPECT_EQ(first.length, 64);
    EXPECT_EQ(first.offset, 1e-16);
    EXPECT_EQ(program->blocks[1].length, 40);
    EXPECT_EQ(program->blocks[1].offset, 0.0);
    EXPECT_EQ(out_l[0], 0.5);
    EXPECT_EQ(out_r[63], -0.25);
}

}  // namespace
}  // namespace jsfx
