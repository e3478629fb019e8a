#pragma once
// The plug-in's audio component: runs the compiled program over the host's
// audio blocks, reports latency and tail, and saves and restores its state.
// Every host-facing call catches what it might throw: no exception ever
// reaches the host.
#include <cstdint>
#include <memory>
#include <vector>

#include "jsfx/midi_event.h"
#include "sdk/audio_effect.h"
#include "vst3/bypass_line.h"
#include "vst3/param_events.h"
#include "vst3/param_ids.h"
#include "vst3/shared.h"
#include "vst3/slider_param.h"

namespace jsfx::vst3 {

// The set-up the program gets in initialize, before the host's own.
inline constexpr double startup_sample_rate = 48000;
inline constexpr int32_t startup_block = 1024;
// Sample rates outside this range are refused by setupProcessing.
inline constexpr double min_sample_rate = 1.0;
inline constexpr double max_sample_rate = 1536000.0;
// Parameter points and MIDI events per block that never make the audio thread allocate.
inline constexpr size_t reserved_events = 4096;

class Processor : public Steinberg::Vst::AudioEffect {
public:
    using tresult = Steinberg::tresult;

    Processor();
    ~Processor() override;

    //--- from IPluginBase, IConnectionPoint and IComponent
    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API terminate() override;
    tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    //--- from IAudioProcessor
    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts) override;
    tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // Applies one parameter change to the program, the bypass or the edit request.
    void apply_parameter(const ParamEvent& event);

    std::shared_ptr<Shared> shared;
    std::vector<SliderParam> slider_params;
    double sample_rate = 0;
    int32_t max_block = 0;
    std::vector<std::vector<double>> in_scratch;
    std::vector<std::vector<double>> out_scratch;
    ParamEventList param_events;
    std::vector<const double*> in_ptrs;
    std::vector<double*> out_ptrs;
    std::vector<MidiEvent> midi_in_events;
    std::vector<MidiEvent> midi_out_events;
    BypassLine bypass;
    LatchedParams latched_params;  // changes of blocks that went out silent

private:
    void start_program();
    void resize_buffers(double rate, int32_t block);
    void run_process(Steinberg::Vst::ProcessData& data);
    // Samples start up to end of the block, in segments of at most the prepared block size.
    template <typename Sample>
    void process_chunk(Steinberg::Vst::ProcessData& data, int32_t start, int32_t end);
    // The steps of one segment of a chunk (processor_process.cpp).
    template <typename Sample>
    struct ChunkBuses;
    template <typename Sample>
    void bind_inputs(const ChunkBuses<Sample>& buses, int32_t count, int32_t pos, int32_t n);
    template <typename Sample>
    void bind_outputs(const ChunkBuses<Sample>& buses, int32_t count, int32_t pos);
    template <typename Sample>
    void copy_outputs(const ChunkBuses<Sample>& buses, int32_t count, int32_t pos, int32_t n);
    void convert_midi_input(Steinberg::Vst::IEventList* events, int32_t pos, int32_t n);
    void convert_midi_output(Steinberg::Vst::IEventList* events, int32_t pos);
    void publish_latency();
    // On re-activation: the program's delay lines and detector start silent.
    void restart_program();

    int32_t buffer_block_ = 0;  // samples each scratch buffer holds (0 before setupProcessing)
    bool activated_before_ = false;
};

// Outputs `num_samples` zeros on every channel of the first output bus.
void output_silence(Steinberg::Vst::ProcessData& data);

}  // namespace jsfx::vst3
