#pragma once
// Drives one compiled program's sections the way a JSFX host does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "jsfx/midi_event.h"
#include "jsfx/program.h"
#include "jsfx/program_descriptor.h"

namespace jsfx {

// One block of stereo frames for @sample: two inputs, two outputs, and the
// offset added to every input sample.
struct StereoFrames {
    const double* in0;
    const double* in1;
    double* out0;
    double* out1;
    int32_t length;
    double offset;
};

// @sample over a block of stereo frames with the frame's call bound to one
// program type, so the compiler can inline it (a program whose @sample does
// little then costs little more than the copies), instead of a virtual call
// per frame. Used only for a program of exactly that type.
struct SampleLoop {
    void (*run)(Program& program, const StereoFrames& frames) = nullptr;
    const std::type_info* program_type = nullptr;
};

template <class P>
void run_stereo_frames(Program& program, const StereoFrames& frames) {
    P& p = static_cast<P&>(program);
    // The index runs from -length up to 0 against the ends of the channels,
    // so that pointers, index and program stay in registers across the call.
    const double* in0 = frames.in0 + frames.length;
    const double* in1 = frames.in1 + frames.length;
    double* out0 = frames.out0 + frames.length;
    double* out1 = frames.out1 + frames.length;
    const double offset = frames.offset;
    double* spl = p.spl;
    for (ptrdiff_t i = -static_cast<ptrdiff_t>(frames.length); i < 0; ++i) {
        spl[0] = in0[i] + offset;
        spl[1] = in1[i] + offset;
        if constexpr (std::is_same_v<P, Program>)
            p.on_sample();  // no type known: the virtual call
        else
            p.P::on_sample();
        // Both read before either is written, so the compiler need not
        // reload spl[1] after a store that it cannot prove apart from it.
        const double left = spl[0];
        const double right = spl[1];
        out0[i] = left;
        out1[i] = right;
    }
}

// A program type with its own block loop, `run_frames(const StereoFrames&)`,
// which gives the results of @sample frame by frame, gets that loop.
template <class P>
concept RunsStereoFrames = requires(P& p, const StereoFrames& frames) { p.run_frames(frames); };

template <class P>
SampleLoop sample_loop_of() {
    if constexpr (RunsStereoFrames<P>)
        return {[](Program& program, const StereoFrames& frames) { static_cast<P&>(program).run_frames(frames); },
                &typeid(P)};
    else
        return {&run_stereo_frames<P>, &typeid(P)};
}

class ProgramHost {
public:
    // The set-up until the first set_processing.
    static constexpr double default_sample_rate = 48000;
    static constexpr int32_t default_block_size = 512;

    // Takes the program (the pointer is left empty) and attaches it to the
    // descriptor's gmem block.
    ProgramHost(std::unique_ptr<Program>& program, const ProgramDescriptor* descriptor);

    void reset_sliders();
    void set_processing(int32_t block_size, double sample_rate);
    void run_init(bool force);
    void set_slider(int32_t number, bool mark, double value);
    void set_transport(bool playing, int32_t numerator, int32_t denominator, double tempo, double seconds,
                       double beats);
    std::string save_state();
    void load_state(const std::string& bytes);
    void run_block(const double* const* inputs, int32_t input_count, double* const* outputs, int32_t output_count,
                   int32_t length, const std::vector<MidiEvent>* midi_input, std::vector<MidiEvent>* midi_output);
    // Stereo blocks of a program of the loop's type run through `loop`;
    // any other program (also one put in later) keeps the virtual call.
    void use_sample_loop(SampleLoop loop) { sample_loop_ = loop; }

    std::unique_ptr<Program> program;
    const ProgramDescriptor* descriptor;
    double sample_rate = default_sample_rate;
    int32_t block_size = default_block_size;
    bool first_run = true;
    bool need_init = true;
    bool sliders_changed = false;

private:
    SampleLoop sample_loop_;
};

}  // namespace jsfx
