// Processor set-up: start-up, pairing, bus and sample-size negotiation,
// buffer sizing, activation, latency and tail, shut-down.
#include "vst3/processor.h"

#include <atomic>
#include <cstdlib>

#include "vst3/host_result.h"
#include "vst3/plugin_info.h"
#include "vst3/sample_counts.h"
#include "vst3/user_folders.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Only these two layouts pass, for inputs and outputs alike.
bool is_mono_or_stereo(SpeakerArrangement arrangement) {
    return arrangement == SpeakerArr::kMono || arrangement == SpeakerArr::kStereo;
}

}  // namespace

// Tells the host which controller class to pair this component with.
Processor::Processor() { setControllerClass(plugin_info().controller_cid); }

Processor::~Processor() {
    // Only an instance whose start_program reached the publishing step has a registration to
    // remove.
    if (shared) unregister_shared(shared->registry_id);
}

tresult PLUGIN_API Processor::initialize(FUnknown* context) {
    const tresult result = AudioEffect::initialize(context);
    // A failed base initialize returns before any bus is added.
    if (result != kResultOk) return result;
    try {
        const ProgramDescriptor& descriptor = *plugin_info().program_descriptor();
        addAudioInput(u"Stereo In", SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
        // A program with more than two inputs gets a stereo sidechain, inactive until the host
        // enables it; program inputs past the fourth are fed by no bus (see
        // ChunkBuses::source_of).
        if (descriptor.num_inputs > 2) addAudioInput(u"Sidechain", SpeakerArr::kStereo, kAux, 0);
        addAudioOutput(u"Stereo Out", SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
        // Only a value of exactly 1 adds the bus; 16 is its channel count.
        if (descriptor.wants_midi_in == 1) addEventInput(u"MIDI In", 16, kMain, BusInfo::kDefaultActive);
        if (descriptor.wants_midi_out == 1) addEventOutput(u"MIDI Out", 16, kMain, BusInfo::kDefaultActive);
        // The gmem folder must be known before the program host attaches the program's block.
        configure_runtime_folders();
        start_program();
        return kResultOk;
    } catch (...) {
        // Any exception, for example bad_alloc from create_program, becomes a host result code
        // here.
        const tresult failure = failure_of(std::current_exception());
        AudioEffect::terminate();  // drops the buses and the host context again
        return failure;
    }
}

// Builds a complete new Shared and runs @init on it before touching the current one, so a throw
// anywhere up to register_shared leaves the previous state and slider parameters as they were.
void Processor::start_program() {
    std::unique_ptr<Program> program;
    plugin_info().create_program(program);
    auto fresh = std::make_shared<Shared>(program);
    std::vector<SliderParam> params = build_slider_params();

    Program& p = fresh->program();
    p.gfx = &fresh->gfx;
    // Any setting of JSFX_GFX_EXACT turns gfx_hq off; when it is unset gfx_hq is 1.
    p.gfx_hq = std::getenv("JSFX_GFX_EXACT") ? 0 : 1;
    {
        // In silent mode an audio block does not wait for this holder; run_process latches its
        // parameter changes and outputs silence.
        SharedLock lock(*fresh, AudioWhileLocked::silent);
        fresh->program_host.set_processing(startup_block, startup_sample_rate);
        fresh->program_host.run_init(false);
        // The latency follows the delay the program set during @init.
        fresh->latency = published_latency(p.pdc_delay);
        fresh->tail = p.ext_tail_size;
    }

    // Everything that could fail has run: publish.
    register_shared(fresh);
    if (shared) unregister_shared(shared->registry_id);
    shared = std::move(fresh);
    slider_params = std::move(params);
    // Recorded so setupProcessing can tell whether the host's rate or block differs from what
    // @init last saw.
    sample_rate = startup_sample_rate;
    max_block = startup_block;
}

tresult PLUGIN_API Processor::terminate() {
    try {
        return AudioEffect::terminate();
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Processor::connect(IConnectionPoint* other) {
    try {
        const tresult result = AudioEffect::connect(other);
        // Sends the controller the registry id of this instance's Shared as a "jsfx.shared"
        // message; before initialize has built it nothing is sent. The base connect's result is
        // returned even when no message could be allocated.
        if (shared) {
            if (IMessage* message = allocateMessage()) {
                message->setMessageID("jsfx.shared");
                if (IAttributeList* attributes = message->getAttributes())
                    attributes->setInt("id", shared->registry_id);
                sendMessage(message);
                // The reference from allocateMessage is given back once the message is sent.
                message->release();
            }
        }
        return result;
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts) {
    try {
        // Exactly one output bus is accepted, and a null input array with a nonzero count is
        // refused.
        if (numOuts != 1 || !outputs || numIns < 0 || (numIns > 0 && !inputs)) return kResultFalse;
        if (!is_mono_or_stereo(outputs[0])) return kResultFalse;
        for (int32 i = 0; i < numIns; ++i)
            if (!is_mono_or_stereo(inputs[i])) return kResultFalse;
        // Only the main input is checked against the output: stereo in with mono out is refused,
        // so {kStereo} in and {kMono} out returns kResultFalse, while mono in with stereo out
        // passes.
        if (numIns > 0 && outputs[0] == SpeakerArr::kMono && inputs[0] == SpeakerArr::kStereo) return kResultFalse;
        return AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Processor::canProcessSampleSize(int32 symbolicSampleSize) {
    // Both sizes are served: process_chunk runs as float or double.
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

void Processor::resize_buffers(double rate, int32_t block) {
    const ProgramDescriptor& descriptor = *plugin_info().program_descriptor();
    // A negative channel count in the descriptor counts as zero.
    const auto ins = static_cast<size_t>(std::max(descriptor.num_inputs, 0));
    const auto outs = static_cast<size_t>(std::max(descriptor.num_outputs, 0));
    const auto samples = static_cast<size_t>(block);
    // Build everything first, so a failed allocation leaves the old set-up intact.
    std::vector<std::vector<double>> new_in(ins, std::vector<double>(samples, 0.0));
    std::vector<std::vector<double>> new_out(outs, std::vector<double>(samples, 0.0));
    in_ptrs.resize(ins);
    out_ptrs.resize(outs);
    param_events.reserve(reserved_events);
    if (midi_in_events.capacity() < reserved_events) midi_in_events.reserve(reserved_events);
    if (midi_out_events.capacity() < reserved_events) midi_out_events.reserve(reserved_events);
    // The bypass line is prepared for the new rate and block before the scratch swap commits.
    bypass.prepare(rate, block);
    in_scratch.swap(new_in);
    out_scratch.swap(new_out);
    // A nonzero value tells run_process that buffers exist.
    buffer_block_ = block;
}

tresult PLUGIN_API Processor::setupProcessing(ProcessSetup& setup) {
    try {
        // Refused until initialize has built the shared state.
        if (!shared) return kNotInitialized;
        const double rate = setup.sampleRate;
        // Written as a negated range test so that a NaN rate is refused too.
        if (!(rate >= min_sample_rate && rate <= max_sample_rate)) return kInvalidArgument;
        // A zero or negative maximum block is treated as 1.
        const int32_t block = std::max(setup.maxSamplesPerBlock, 1);
        // Buffers are rebuilt on every call, also when rate and block are unchanged.
        resize_buffers(rate, block);

        // @init reruns only when the rate or the block differs from the last one it saw.
        if (rate != sample_rate || block != max_block) {
            SharedLock lock(*shared, AudioWhileLocked::silent);
            const bool rate_changed = rate != sample_rate;
            sample_rate = rate;
            max_block = block;
            ProgramHost& host = shared->program_host;
            host.set_processing(block, rate);
            if (rate_changed) {
                // Holds shared->reinitializing true for exactly the run of run_init(true), and
                // clears it also when run_init throws.
                struct Reinitializing {
                    std::atomic<bool>& flag;
                    explicit Reinitializing(std::atomic<bool>& f) : flag(f) { flag = true; }
                    ~Reinitializing() { flag = false; }
                } reinitializing(shared->reinitializing);
                // A rate change runs @init with true, a block-only change with false.
                host.run_init(true);
            } else {
                host.run_init(false);
            }
            shared->latency = published_latency(shared->program().pdc_delay);
        }
        // The base set-up runs only after the program has taken the new rate and block.
        return AudioEffect::setupProcessing(setup);
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

tresult PLUGIN_API Processor::setActive(TBool state) {
    try {
        if (state) {
            // Each activation starts the bypass line afresh.
            bypass.reset();
            // The first activation comes right after initialize has run @init, so only later
            // activations rerun it.
            if (activated_before_) restart_program();
            activated_before_ = true;
        }
        return AudioEffect::setActive(state);
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

// A restarted transport or a new offline render must not hear audio from
// before the deactivation: @init runs again, which empties the effect's
// look-ahead lines and resets its detector. Slider values and what the
// program keeps across @init (its settings and editor state) stay.
void Processor::restart_program() {
    // Does nothing before initialize has built the shared state.
    if (!shared) return;
    SharedLock lock(*shared, AudioWhileLocked::silent);
    shared->program_host.run_init(false);
    shared->latency = published_latency(shared->program().pdc_delay);
}

// Zero before initialize; otherwise the latency kept in Shared, converted by latency_samples.
uint32 PLUGIN_API Processor::getLatencySamples() { return shared ? latency_samples(shared->latency) : 0; }

// Zero before initialize; otherwise the tail kept in Shared, converted by tail_samples.
uint32 PLUGIN_API Processor::getTailSamples() { return shared ? tail_samples(shared->tail) : 0; }

}  // namespace jsfx::vst3
