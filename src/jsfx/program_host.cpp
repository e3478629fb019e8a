/*
 * Runs one compiled program's sections in host order. Construction stores slider defaults,
 * attaches gmem and sets transport defaults. set_processing and set_transport only raise
 * need_init, and the next run_block runs @init first, then @slider when sliders_changed is set,
 * then @block and @sample for each frame. Slider values go through the shared-cell helpers because
 * other threads read them. save_state and load_state run @serialize with a stream that is bound
 * only for that call, and stereo blocks may go through a SampleLoop bound to the program's
 * concrete type.
 */
#include "jsfx/program_host.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "jsfx/gmem.h"
#include "jsfx/midi.h"
#include "jsfx/shared_cell.h"

namespace jsfx {
namespace {
// Room for a busy block of MIDI before the lists would grow on the audio thread.
constexpr size_t midi_reserve = 1024;
// Added to every input sample unless the program sets ext_nodenorm, so that
// silence never decays into denormal numbers inside the program.
constexpr double denormal_offset = 1e-16;
}  // namespace

// Moves the caller's pointer out, so `owned` is empty afterwards; the descriptor is kept as a raw
// pointer and read by every later call.
ProgramHost::ProgramHost(std::unique_ptr<Program>& owned, const ProgramDescriptor* desc)
    : program(std::move(owned)), descriptor(desc) {
    reset_sliders();
    // A null gmem_name attaches under the empty name.
    attach_gmem(*program, descriptor->gmem_name ? descriptor->gmem_name : "");
    // With this capacity reserved, pushes during a block do not reallocate until a list holds more
    // than 1024 events.
    program->midi_in.reserve(midi_reserve);
    program->midi_out.reserve(midi_reserve);
    // Transport values until the first set_transport: 120 BPM, playing, and a 0/4 signature.
    program->tempo = 120;
    program->play_state = 1;
    program->ts_num = 0;
    program->ts_denom = 4;
}

void ProgramHost::reset_sliders() {
    for (int32_t i = 0; i < descriptor->slider_count; ++i) {
        const SliderDescriptor& row = descriptor->sliders[i];
        store_shared(program->slider_var(row.number), row.default_value);
    }
}

void ProgramHost::set_processing(int32_t new_block_size, double new_sample_rate) {
    block_size = new_block_size;
    sample_rate = new_sample_rate;
    need_init = true;
}

void ProgramHost::run_init(bool force) {
    Program& p = *program;
    const bool skip = !force && p.ext_noinit != 0.0;  // NaN counts as nonzero
    p.samplesblock = block_size;
    p.srate = sample_rate;
    // The first run only zeroes the pdc_ variables and keeps the slider values the constructor
    // stored; later runs wipe the variables unless @init is skipped or the descriptor keeps them.
    if (first_run) {
        p.pdc_delay = p.pdc_bot_ch = p.pdc_top_ch = p.pdc_midi = 0;
        first_run = false;
    } else if (!skip && !descriptor->keep_variables) {
        p.clear_variables();
    }
    if (!skip) p.on_init();
    need_init = false;
    // Set even when @init was skipped, so the next run_block always calls @slider after it.
    sliders_changed = true;
}

void ProgramHost::set_slider(int32_t number, bool mark, double value) {
    // Slider cells are read by other threads without a lock.
    double& slot = program->slider_var(number);
    const double current = load_shared(slot);
    // A NaN on either side never compares equal, so it always counts as a change and is stored.
    if (current != value || std::isnan(current) || std::isnan(value)) {
        store_shared(slot, value);
        // Only a stored change touches the flag, and it is then set to `mark`, so a call with
        // false also clears an earlier pending request.
        sliders_changed = mark;
    }
}

void ProgramHost::set_transport(bool playing, int32_t numerator, int32_t denominator, double new_tempo,
                                double seconds, double beats) {
    Program& p = *program;
    // Starting playback re-runs @init on the next block unless ext_noinit is set or the previous
    // state was 1 or 5; a NaN in ext_noinit also prevents it, because NaN == 0 is false. Example:
    // play_state 0 and playing true sets need_init.
    if (playing && p.ext_noinit == 0.0 && p.play_state != 1.0 && p.play_state != 5.0) need_init = true;
    p.tempo = new_tempo;
    p.play_state = playing ? 1.0 : 0.0;
    p.play_position = seconds;
    p.beat_position = beats;
    p.ts_num = numerator;
    p.ts_denom = denominator;
}

// The serialize stream is only valid while @serialize runs; clear it on every exit.
namespace {
// Binds the stream and resets the position to 0 on entry; the destructor nulls the stream, so the
// program never keeps a pointer to the local string after on_serialize, even when it throws.
struct SerializeScope {
    Program& p;
    SerializeScope(Program& program, std::string* stream, bool writing) : p(program) {
        p.serialize_writing = writing;
        p.serialize_stream = stream;
        p.serialize_pos = 0;
    }
    ~SerializeScope() { p.serialize_stream = nullptr; }
};
}  // namespace

std::string ProgramHost::save_state() {
    std::string bytes;
    {
        SerializeScope scope(*program, &bytes, true);
        program->on_serialize();
    }
    return bytes;
}

void ProgramHost::load_state(const std::string& bytes) {
    // The stream pointer is non-const, so reading works on a private copy and the caller's bytes
    // stay untouched.
    std::string copy = bytes;
    {
        SerializeScope scope(*program, &copy, false);
        program->on_serialize();
    }
    // Loaded values may include sliders, so @slider runs on the next block.
    sliders_changed = true;
}

void ProgramHost::run_block(const double* const* inputs, int32_t input_count, double* const* outputs,
                            int32_t output_count, int32_t length, const std::vector<MidiEvent>* midi_input,
                            std::vector<MidiEvent>* midi_output) {
    // Stands in for a null midi_input, so the program always gets a list.
    static const std::vector<MidiEvent> no_events;
    Program& p = *program;
    if (need_init) run_init(false);
    const double offset = p.ext_nodenorm > 0.5 ? 0.0 : denormal_offset;
    // Both counts are clamped to the host's buffers and to the program's declared pins; e.g. 4
    // host inputs to a 2-input program give ni = 2, and a negative count gives 0.
    const int32_t ni = std::max(0, std::min(input_count, descriptor->num_inputs));
    const int32_t no = std::max(0, std::min(output_count, descriptor->num_outputs));
    p.samplesblock = length;
    p.num_ch = ni;
    if (sliders_changed) {
        p.on_slider();
        sliders_changed = false;
    }
    // The block's events are loaded before @block runs.
    set_midi_input(p, midi_input ? *midi_input : no_events, length);
    p.on_block();

    const int32_t program_inputs = descriptor->num_inputs;
    if (ni == 2 && no == 2 && program_inputs == 2) {
        // The common stereo case without per-frame channel loops.
        const StereoFrames frames{inputs[0], inputs[1], outputs[0], outputs[1], length, offset};
        // The loop is taken only when the dynamic type is exactly the one it was built for; a
        // subclass or any other type falls back to the generic loop with the virtual call.
        if (sample_loop_.run && typeid(p) == *sample_loop_.program_type)
            sample_loop_.run(p, frames);
        else
            run_stereo_frames<Program>(p, frames);
    } else {
        for (int32_t i = 0; i < length; ++i) {
            for (int32_t c = 0; c < ni; ++c) p.spl[c] = inputs[c][i] + offset;
            // Declared inputs with no host buffer get only the offset, so they never keep a
            // previous frame's value.
            for (int32_t c = ni; c < program_inputs; ++c) p.spl[c] = offset;
            p.on_sample();
            // Only the first `no` channels are written here; any further host outputs are handled
            // below.
            for (int32_t c = 0; c < no; ++c) outputs[c][i] = p.spl[c];
        }
    }

    if (length > 0) {
        const size_t bytes = static_cast<size_t>(length) * sizeof(double);
        // Channels the host has as both input and output but the program does not output pass
        // through unchanged; memmove tolerates overlap, and in-place channels are skipped.
        const int32_t shared = std::min(input_count, output_count);
        for (int32_t c = descriptor->num_outputs; c < shared; ++c)
            if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], bytes);
        // The remaining host outputs are zeroed, starting after both the program's outputs and the
        // pass-through channels. Example: 2 program outputs, 4 inputs and 6 outputs pass 2..3
        // through and silence 4..5.
        for (int32_t c = std::max(no, shared); c < output_count; ++c) std::memset(outputs[c], 0, bytes);
    }
    // The program's list is copied out unless the caller passed that same list.
    if (midi_output && midi_output != &p.midi_out) *midi_output = p.midi_out;
}

}  // namespace jsfx
