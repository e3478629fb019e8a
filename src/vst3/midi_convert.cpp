/*
 * Translates single events between the host's event struct and three-byte MidiEvent messages on
 * bus 0. to_midi_event maps notes, poly pressure and legacy controller output; a small table turns
 * the special controller numbers into their own status bytes. to_host_event maps channel messages
 * back and sends everything except notes through legacy controller events. Unhandled kinds give
 * false, with the output already reset.
 */
#include "vst3/midi_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pluginterfaces/vst/ivstmidicontrollers.h"

namespace jsfx::vst3 {

namespace {

using Steinberg::Vst::Event;

uint8_t seven_bit(float v) {
    // For velocity and pressure, NaN and negatives give 0 and values above 1 clamp to 127; the
    // rest are rounded, so 0.5 gives lround(63.5) = 64.
    if (!(v >= 0)) return 0;  // negative and NaN
    return static_cast<uint8_t>(std::lround(std::min(1.0f, v) * 127.0f));
}

// Keeps the low eight bits and does not mask to seven, so 60 stays 60 and 200 stays 200.
uint8_t data_byte(int value) { return static_cast<uint8_t>(value); }

// The controller numbers above 127 that stand for other channel messages.
struct SpecialController {
    uint8_t control;
    uint8_t status;
    bool second_byte;  // the message carries value2 as its third byte
};
constexpr SpecialController special_controllers[] = {
    {Steinberg::Vst::kAfterTouch, 0xD0, false},
    {Steinberg::Vst::kPitchBend, 0xE0, true},
    {Steinberg::Vst::kCtrlProgramChange, 0xC0, false},
    {Steinberg::Vst::kCtrlPolyPressure, 0xA0, true},
};

}  // namespace

bool to_midi_event(const Event& event, int32_t offset, MidiEvent& out) {
    out = MidiEvent{};
    out.offset = offset;
    out.bus = 0;
    const auto message = [&out](int status, int channel, int second, uint8_t third) {
        // The channel is masked to four bits, so channel 17 gives 1; a note on at channel 3 gives
        // status 0x93.
        out.msg1 = static_cast<uint8_t>(status + (channel & 15));
        out.msg2 = data_byte(second);
        out.msg3 = third;
        return true;
    };
    switch (event.type) {
        case Event::kNoteOnEvent:
            return message(0x90, event.noteOn.channel, event.noteOn.pitch, seven_bit(event.noteOn.velocity));
        case Event::kNoteOffEvent:
            return message(0x80, event.noteOff.channel, event.noteOff.pitch, seven_bit(event.noteOff.velocity));
        case Event::kPolyPressureEvent:
            return message(0xA0, event.polyPressure.channel, event.polyPressure.pitch,
                           seven_bit(event.polyPressure.pressure));
        case Event::kLegacyMIDICCOutEvent: {
            const auto& cc = event.midiCCOut;
            if (cc.controlNumber <= 127) return message(0xB0, cc.channel, cc.controlNumber, data_byte(cc.value));
            // Above 127 only the table's numbers map; program change and aftertouch carry one data
            // byte and leave the third byte 0.
            for (const SpecialController& special : special_controllers)
                if (cc.controlNumber == special.control)
                    return message(special.status, cc.channel, cc.value, special.second_byte ? data_byte(cc.value2) : 0);
            return false;
        }
        default:
            return false;
    }
}

bool to_host_event(const MidiEvent& message, int32_t sample_offset, Event& out) {
    // Zeroed first, so fields not set below are 0, such as the velocity of a note off made from a
    // zero-velocity note on.
    std::memset(&out, 0, sizeof(out));
    out.busIndex = 0;
    out.sampleOffset = sample_offset;
    const uint8_t status = message.msg1 & 0xF0;
    const auto channel = static_cast<Steinberg::int16>(message.msg1 & 15);
    const auto legacy = [&](uint8_t control, uint8_t value, uint8_t value2) {
        out.type = Event::kLegacyMIDICCOutEvent;
        out.midiCCOut.controlNumber = control;
        out.midiCCOut.channel = static_cast<Steinberg::int8>(channel);
        out.midiCCOut.value = static_cast<Steinberg::int8>(value);
        out.midiCCOut.value2 = static_cast<Steinberg::int8>(value2);
    };
    switch (status) {
        case 0x90:
            // A note on with velocity 0 is sent as a note off.
            if (message.msg3 > 0) {
                out.type = Event::kNoteOnEvent;
                out.noteOn.channel = channel;
                out.noteOn.pitch = message.msg2;
                // A velocity byte of 100 gives 100 / 127, about 0.787.
                out.noteOn.velocity = message.msg3 / 127.0f;
                out.noteOn.noteId = -1;
            } else {
                out.type = Event::kNoteOffEvent;
                out.noteOff.channel = channel;
                out.noteOff.pitch = message.msg2;
                out.noteOff.noteId = -1;
            }
            return true;
        case 0x80:
            out.type = Event::kNoteOffEvent;
            out.noteOff.channel = channel;
            out.noteOff.pitch = message.msg2;
            out.noteOff.velocity = message.msg3 / 127.0f;
            out.noteOff.noteId = -1;
            return true;
        // Poly pressure, program change, aftertouch and pitch bend become legacy controllers, with
        // the first data byte as value and the second as value2, in wire order.
        case 0xB0: legacy(message.msg2, message.msg3, 0); return true;
        case 0xA0: legacy(Steinberg::Vst::kCtrlPolyPressure, message.msg2, message.msg3); return true;
        case 0xC0: legacy(Steinberg::Vst::kCtrlProgramChange, message.msg2, message.msg3); return true;
        case 0xD0: legacy(Steinberg::Vst::kAfterTouch, message.msg2, message.msg3); return true;
        case 0xE0: legacy(Steinberg::Vst::kPitchBend, message.msg2, message.msg3); return true;
        // System messages (status 0xF0) and bytes below 0x80 end up here.
        default: return false;
    }
}

}  // namespace jsfx::vst3
