// Host events <-> the program's MIDI messages.
#include <gtest/gtest.h>

#include <cstring>

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "vst3/midi_convert.h"

namespace jsfx::vst3 {
namespace {

using Steinberg::Vst::Event;

// Fills the four fields of midiCCOut in order (controller number, channel, value, value2), so a
// case can give a legacy controller with its two data bytes in one call.
Event legacy(uint8_t control, int8_t channel, int8_t value, int8_t value2) {
    Event e{};
    e.type = Event::kLegacyMIDICCOutEvent;
    e.midiCCOut = {control, channel, value, value2};
    return e;
}

// Each case goes through to_midi_event with sample offset 5. For the note on, channel 17 becomes
// 1, so the status is 0x90 | 1 = 0x91; velocity 0.5 comes out as 64, anything above 1 as 127 and
// anything below 0 as 0. Aftertouch and program change move value into the second byte and give 0
// as the third, whatever value2 holds; pitch bend keeps value then value2.
TEST(MidiConvert, HostEventsToMessages) {
    Event note_on{};
    note_on.type = Event::kNoteOnEvent;
    note_on.noteOn.channel = 17;  // the channel is taken modulo 16
    note_on.noteOn.pitch = 60;
    note_on.noteOn.velocity = 0.5f;
    Event loud = note_on;
    loud.noteOn.velocity = 3.0f;
    Event negative = note_on;
    negative.noteOn.velocity = -1.0f;
    struct Case {
        const char* name;
        Event event;
        bool converted;
        uint8_t msg1, msg2, msg3;
    } cases[] = {
        {"note on", note_on, true, 0x91, 60, 64},
        {"velocity above 1", loud, true, 0x91, 60, 127},
        {"negative velocity", negative, true, 0x91, 60, 0},
        {"controller", legacy(7, 2, 100, 0), true, 0xB2, 7, 100},
        {"aftertouch", legacy(Steinberg::Vst::kAfterTouch, 0, 90, 5), true, 0xD0, 90, 0},
        {"pitch bend", legacy(Steinberg::Vst::kPitchBend, 3, 1, 64), true, 0xE3, 1, 64},
        {"program change", legacy(Steinberg::Vst::kCtrlProgramChange, 0, 12, 5), true, 0xC0, 12, 0},
        {"poly pressure", legacy(Steinberg::Vst::kCtrlPolyPressure, 0, 60, 30), true, 0xA0, 60, 30},
        {"controller above 131", legacy(132, 0, 1, 1), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MidiEvent out;
        ASSERT_EQ(to_midi_event(c.event, 5, out), c.converted) << c.name;
        // A refused event is checked only by the return value; the fields of out are not compared.
        if (!c.converted) continue;
        EXPECT_EQ(out.offset, 5) << c.name;
        EXPECT_EQ(out.msg1, c.msg1) << c.name;
        EXPECT_EQ(out.msg2, c.msg2) << c.name;
        EXPECT_EQ(out.msg3, c.msg3) << c.name;
    }
    // A chord event has no single MIDI message and must be refused.
    Event chord{};
    chord.type = Event::kChordEvent;
    MidiEvent out;
    EXPECT_FALSE(to_midi_event(chord, 0, out));
}

// The sample offset of the host event is the one passed in, 103; status 0x92 gives channel 2, data
// byte 127 gives velocity 1.0, and the note id is -1.
TEST(MidiConvert, MessagesToHostEvents) {
    Event e;
    ASSERT_TRUE(to_host_event({3, 0x92, 64, 127, 0}, 103, e));
    EXPECT_EQ(e.type, Event::kNoteOnEvent);
    EXPECT_EQ(e.sampleOffset, 103);
    EXPECT_EQ(e.noteOn.channel, 2);
    EXPECT_EQ(e.noteOn.velocity, 1.0f);
    EXPECT_EQ(e.noteOn.noteId, -1);
    ASSERT_TRUE(to_host_event({0, 0x90, 64, 0, 0}, 0, e));  // note on with velocity 0 is a note off
    EXPECT_EQ(e.type, Event::kNoteOffEvent);
    // Pitch bend goes back as a legacy CC event with controller kPitchBend, the second data byte
    // landing in value2.
    ASSERT_TRUE(to_host_event({0, 0xE1, 0, 64, 0}, 0, e));
    EXPECT_EQ(e.type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(e.midiCCOut.controlNumber, Steinberg::Vst::kPitchBend);
    EXPECT_EQ(e.midiCCOut.value2, 64);
    EXPECT_FALSE(to_host_event({0, 0xF8, 0, 0, 0}, 0, e));  // system message
    EXPECT_FALSE(to_host_event({0, 0x40, 0, 0, 0}, 0, e));  // data byte, no status
}

}  // namespace
}  // namespace jsfx::vst3
