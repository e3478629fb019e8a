/*
 * Tests a program's MIDI queues. set_midi_input starts a block: it sorts the incoming events,
 * empties the output, rewinds the read position and stores the block length. midisend turns its
 * arguments into one event on the output. midirecv reads the input forward and takes only events
 * on the program's midi_bus. Events are written as {offset, msg1, msg2, msg3, bus}.
 */
#include "jsfx/midi.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "support/test_program.h"

namespace jsfx {
namespace {

using test::TestProgram;

// The pointers refer to the function's own copy of the values, which outlives the call.
double send(TestProgram& p, std::vector<double> values) {
    std::vector<double*> args;
    for (double& v : values) args.push_back(&v);
    return midisend(p, static_cast<int>(args.size()), args.data());
}

TEST(MidiInput, SortsStablyByOffsetAndStartsABlock) {
    TestProgram p;
    p.midi_out.push_back({});
    p.midi_in_pos = 3;
    // Two events share offset 5, and the stable sort keeps note 60 ahead of note 62.
    const std::vector<MidiEvent> in = {{5, 0x90, 60, 1, 0}, {2, 0x90, 61, 1, 0}, {5, 0x90, 62, 1, 0}};
    set_midi_input(p, in, 64);
    ASSERT_EQ(p.midi_in.size(), 3u);
    EXPECT_EQ(p.midi_in[0].msg2, 61);
    EXPECT_EQ(p.midi_in[1].msg2, 60);
    EXPECT_EQ(p.midi_in[2].msg2, 62);
    EXPECT_TRUE(p.midi_out.empty());
    EXPECT_EQ(p.midi_in_pos, 0u);
    EXPECT_EQ(p.block_length, 64);
}

TEST(MidiSend, ConvertsItsArguments) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> args;
        int32_t block;
        double bus;
        MidiEvent expected;
    };
    // With three arguments, the third packs two bytes: 60 + 256 × 100. Offsets clamp into
    // 0..block-1 (1000 becomes 63) unless the block length is 0. Bytes keep their low 8 bits (300
    // becomes 44), NaN becomes 0 and huge values saturate. The bus comes from midi_bus.
    const Case cases[] = {
        {{0, 144, 60 + 256 * 100}, 64, 0, {0, 144, 60, 100, 0}},
        {{1000, 144, 60, 100}, 64, 0, {63, 144, 60, 100, 0}},
        {{1000, 144, 60, 100}, 0, 0, {1000, 144, 60, 100, 0}},
        {{-5, 300, 1, 2}, 64, 1, {0, 44, 1, 2, 1}},
        {{nan, nan, nan}, 64, nan, {0, 0, 0, 0, 0}},
        {{1e300, 1e300, 1e300}, 0, 1e300, {2147483647, 255, 255, 255, 255}},
        {{-1e300, -1e300, -1e300, -1e300}, 8, -3, {0, 0, 0, 0, 0}},
        {{0, -2, -2, -2}, 8, 0, {0, 255, 255, 255, 0}},  // low bits of -1
    };
    for (const Case& c : cases) {
        TestProgram p;
        set_midi_input(p, {}, c.block);
        p.midi_bus = c.bus;
        const double result = send(p, c.args);
        ASSERT_EQ(p.midi_out.size(), 1u);
        const MidiEvent& e = p.midi_out[0];
        // The return value is the status byte, msg1.
        EXPECT_EQ(result, c.expected.msg1);
        EXPECT_EQ(e.offset, c.expected.offset);
        EXPECT_EQ(e.msg1, c.expected.msg1);
        EXPECT_EQ(e.msg2, c.expected.msg2);
        EXPECT_EQ(e.msg3, c.expected.msg3);
        EXPECT_EQ(e.bus, c.expected.bus);
    }
}

TEST(MidiSend, WrongArgumentCountsDoNothing) {
    TestProgram p;
    // Two or five arguments queue nothing and return 0.
    EXPECT_EQ(send(p, {0, 144}), 0);
    EXPECT_EQ(send(p, {0, 144, 1, 2, 3}), 0);
    EXPECT_TRUE(p.midi_out.empty());
}

TEST(MidiReceive, ReadsEventsOfItsBusInOrder) {
    TestProgram p;
    set_midi_input(p, {{1, 0x90, 60, 100, 0}, {2, 0x80, 61, 0, 1}, {3, 0x90, 62, 90, 0}}, 64);
    double offset = -1, m1 = -1, m2 = -1, m3 = -1;
    double* three[] = {&offset, &m1, &m2};
    double* four[] = {&offset, &m1, &m2, &m3};

    EXPECT_EQ(midirecv(p, 3, three), 1);
    EXPECT_EQ(offset, 1);
    // With three arguments, the second and third bytes come back packed as msg2 + 256 × msg3.
    EXPECT_EQ(m2, 60 + 256 * 100);

    p.midi_bus = 1;
    // On bus 1 the read finds the offset-2 event; the bus-0 event at offset 1 was already
    // consumed.
    EXPECT_EQ(midirecv(p, 4, four), 1);
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(m1, 0x80);
    EXPECT_EQ(m2, 61);
    EXPECT_EQ(m3, 0);

    p.midi_bus = 0;
    EXPECT_EQ(midirecv(p, 4, four), 1);
    EXPECT_EQ(offset, 3);
    // The return value is 1 when an event was found and 0 when none was.
    EXPECT_EQ(midirecv(p, 4, four), 0);
    EXPECT_EQ(offset, 3);  // untouched when nothing is found
}

TEST(MidiReceive, SkippedEventsOfOtherBusesAreNotSeenAgain) {
    TestProgram p;
    set_midi_input(p, {{1, 0x90, 60, 100, 0}, {2, 0x90, 61, 100, 1}}, 64);
    double a = 0, b = 0, c = 0;
    double* args[] = {&a, &b, &c};
    p.midi_bus = 1;
    // Reading on bus 1 passes over the bus-0 event at offset 1, and the read position stays past
    // it.
    EXPECT_EQ(midirecv(p, 3, args), 1);
    p.midi_bus = 0;
    EXPECT_EQ(midirecv(p, 3, args), 0);
    p.midi_bus = std::numeric_limits<double>::quiet_NaN();
    // A NaN bus with only two arguments finds nothing.
    EXPECT_EQ(midirecv(p, 2, args), 0);
}

}  // namespace
}  // namespace jsfx
