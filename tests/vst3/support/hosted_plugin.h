#pragma once
// One plug-in instance as a host runs it: processor and controller made by
// the module's factory, initialized with a host context, connected to each
// other, and driven only through their VST 3 interfaces.
#include <string>
#include <vector>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "vst3/support/host_objects.h"
#include "vst3/support/plugin_module.h"
#include "vst3/support/process_block.h"
#include "vst3/support/run_loop.h"

namespace jsfx::test {

// How the host presents itself to the plug-in.
struct HostOptions {
    bool run_loop_in_context = true;  // the host context answers Linux::IRunLoop
    bool component_handler = true;    // the controller gets `handler`
    bool refuse_timers = false;       // the run loop refuses to register timers
};

class HostedPlugin {
public:
    explicit HostedPlugin(PluginModule& module, HostOptions options = {});
    // Made by any factory listing the processor first and the controller second.
    explicit HostedPlugin(Steinberg::IPluginFactory* factory, HostOptions options = {});
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    Steinberg::Vst::IComponent* component() const { return component_; }
    Steinberg::Vst::IAudioProcessor* processor() const { return processor_; }
    Steinberg::Vst::IEditController* controller() const { return controller_; }
    Steinberg::tresult initialize_result() const { return initialize_result_; }

    // setupProcessing, then activation and setProcessing(true); returns setupProcessing's result.
    Steinberg::tresult start(double sample_rate, int32_t max_block, int32_t sample_size = Steinberg::Vst::kSample32);
    // setProcessing(false) and deactivation, when started.
    void stop();

    template <typename Sample>
    Steinberg::tresult process(ProcessBlock<Sample>& block) {
        return processor_->process(block.data);
    }

    // The processor's state, or the failure code in `result`.
    std::string get_state(Steinberg::tresult* result = nullptr);
    Steinberg::tresult set_state(const std::string& bytes);

    // One tick of the host's run loop: every registered timer fires once.
    void tick() { run_loop.fire_timers(); }

    TestRunLoop run_loop;
    RecordingComponentHandler handler;

private:
    RunLoopHostContext host_context_;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component_;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor_;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller_;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> component_point_;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> controller_point_;
    Steinberg::tresult initialize_result_ = Steinberg::kResultFalse;
    bool started_ = false;
};

// Processes `input` (per channel) through the plug-in in blocks of
// `block_frames`, returning the output per channel.
template <typename Sample>
std::vector<std::vector<Sample>> run_through(HostedPlugin& plugin, const std::vector<std::vector<Sample>>& input,
                                             int32_t block_frames) {
    ProcessBlock<Sample> block(block_frames, static_cast<int32_t>(input.size()), static_cast<int32_t>(input.size()));
    std::vector<std::vector<Sample>> output(input.size());
    const size_t length = input.empty() ? 0 : input[0].size();
    for (size_t start = 0; start < length; start += static_cast<size_t>(block_frames)) {
        block.data.numSamples = static_cast<int32_t>(std::min<size_t>(block_frames, length - start));
        block.load(input, start);
        plugin.process(block);
        for (size_t c = 0; c < input.size(); ++c)
            output[c].insert(output[c].end(), block.out[c].begin(), block.out[c].begin() + block.data.numSamples);
    }
    return output;
}

// A stereo test signal of drum-like hits: decaying noise bursts every
// `spacing` samples, different in each channel, identical on every call.
std::vector<std::vector<double>> drum_hits(size_t length, size_t spacing = 4800);
template <typename Sample>
std::vector<std::vector<Sample>> as_samples(const std::vector<std::vector<double>>& signal) {
    std::vector<std::vector<Sample>> out;
    for (const auto& channel : signal) out.emplace_back(channel.begin(), channel.end());
    return out;
}

}  // namespace jsfx::test
