// Processor block processing: transport, sample-accurate parameter changes,
// the program run in segments, MIDI in and out, 32/64-bit audio and the soft
// bypass. Nothing here allocates while a block stays within the reserved
// event counts, and nothing waits for the lock unless asked to.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "vst3/denormal_guard.h"
#include "vst3/edit_history.h"
#include "vst3/midi_convert.h"
#include "vst3/processor.h"
#include "vst3/sample_counts.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// How long a block may wait for a non-audio holder of the mutex that asked
// for waiting, as a share of the block's own duration.
constexpr double lock_wait_share_of_block = 0.25;

template <typename Sample>
Sample** channels_of(AudioBusBuffers& bus);
template <>
float** channels_of<float>(AudioBusBuffers& bus) {
    return bus.channelBuffers32;
}
template <>
double** channels_of<double>(AudioBusBuffers& bus) {
    return bus.channelBuffers64;
}

template <typename Sample>
void zero_bus(AudioBusBuffers& bus, int32 num_samples) {
    Sample** channels = channels_of<Sample>(bus);
    if (!channels) return;
    for (int32 ch = 0; ch < bus.numChannels; ++ch)
        if (channels[ch]) std::fill(channels[ch], channels[ch] + num_samples, Sample(0));
}

}  // namespace

void output_silence(ProcessData& data) {
    if (data.numOutputs < 1 || !data.outputs || data.numSamples <= 0) return;
    if (data.symbolicSampleSize == kSample64)
        zero_bus<double>(data.outputs[0], data.numSamples);
    else
        zero_bus<float>(data.outputs[0], data.numSamples);
}

tresult PLUGIN_API Processor::process(ProcessData& data) {
    if (data.numSamples < 0 || !shared) return kResultOk;
    DenormalGuard denormals;
    try {
        run_process(data);
    } catch (...) {
        output_silence(data);
    }
    return kResultOk;
}

void Processor::run_process(ProcessData& data) {
    Shared& s = *shared;
    // Without buffers (no setupProcessing yet) the block can only be silent.
    if (buffer_block_ == 0) {
        latched_params.latch(data.inputParameterChanges, data.numSamples);
        output_silence(data);
        return;
    }
    const AudioLock lock(s, lock_wait_share_of_block * data.numSamples / sample_rate);
    if (!lock.owns()) {
        latched_params.latch(data.inputParameterChanges, data.numSamples);
        output_silence(data);
        return;
    }
    latched_params.drain([this](const ParamEvent& event) { apply_parameter(event); });

    ProgramHost& host = s.program_host;
    if (const ProcessContext* context = data.processContext) {
        const bool tempo_valid = context->state & ProcessContext::kTempoValid;
        const bool music_valid = context->state & ProcessContext::kProjectTimeMusicValid;
        const bool signature_valid = context->state & ProcessContext::kTimeSigValid;
        const double seconds =
            context->sampleRate > 0 ? static_cast<double>(context->projectTimeSamples) / context->sampleRate : 0.0;
        host.set_transport((context->state & ProcessContext::kPlaying) != 0,
                           signature_valid ? context->timeSigNumerator : 4,
                           signature_valid ? context->timeSigDenominator : 4, tempo_valid ? context->tempo : 120.0,
                           seconds, music_valid ? context->projectTimeMusic : 0.0);
    }

    param_events.gather(data.inputParameterChanges, data.numSamples);
    param_events.sort();
    const std::vector<ParamEvent>& events = param_events.events;

    if (data.numSamples == 0 || data.numOutputs <= 0 || !data.outputs) {
        for (const ParamEvent& event : events) apply_parameter(event);
        return;
    }

    size_t next = 0;
    for (int32_t pos = 0; pos < data.numSamples;) {
        const int32_t start = pos;
        while (next < events.size() && events[next].offset == start) apply_parameter(events[next++]);
        const int32_t end = next < events.size() ? events[next].offset : data.numSamples;
        if (data.symbolicSampleSize == kSample64)
            process_chunk<double>(data, start, end);
        else
            process_chunk<float>(data, start, end);
        pos = end;
    }

    const Program& program = s.program();
    s.tail = program.ext_tail_size;
    publish_latency();
}

void Processor::publish_latency() {
    const double latency = published_latency(shared->program().pdc_delay);
    const double previous = shared->latency;
    if (latency != previous) {
        shared->latency = latency;
        shared->restart_pending = true;
    }
}

void Processor::apply_parameter(const ParamEvent& event) {
    if (event.param_id == bypass_param_id) {
        bypass.target = event.normalized >= 0.5;
        return;
    }
    if (event.param_id == edit_state_param_id) {
        if (!std::isnan(event.normalized)) shared->requested_edit = edit_index_of(event.normalized);
        return;
    }
    if (!is_slider_param_id(event.param_id)) return;
    const SliderParam* param = find_slider_param(slider_params, static_cast<int32_t>(event.param_id));
    if (!param) return;
    const SliderDescriptor& row = *param->row;
    const double plain = denormalize(*param, event.normalized);
    const double current = read_slider(shared->program(), row.number);
    const double threshold = std::max(row.max_value - row.min_value, 1.0) * 1e-9;
    // A slider holding NaN takes any host value.
    if (std::isnan(current) || std::fabs(plain - current) > threshold)
        shared->program_host.set_slider(row.number, true, plain);
}

// The host's buses for one chunk, as the program's channels meet them.
template <typename Sample>
struct Processor::ChunkBuses {
    ChunkBuses(ProcessData& data, const ProgramDescriptor& descriptor) {
        main_bus = data.numInputs >= 1 && data.inputs ? &data.inputs[0] : nullptr;
        aux_bus = data.numInputs >= 2 && data.inputs ? &data.inputs[1] : nullptr;
        main_channels = main_bus && main_bus->numChannels >= 1 ? channels_of<Sample>(*main_bus) : nullptr;
        aux_channels = aux_bus && aux_bus->numChannels >= 1 ? channels_of<Sample>(*aux_bus) : nullptr;
        dry_left = main_channels ? main_channels[0] : nullptr;
        dry_right = main_channels ? main_channels[main_bus->numChannels >= 2 ? 1 : 0] : nullptr;

        AudioBusBuffers& out_bus = data.outputs[0];
        out_channels = channels_of<Sample>(out_bus);
        out_count = out_channels ? out_bus.numChannels : 0;
        out0 = out_count >= 1 ? out_channels[0] : nullptr;
        out1 = out_count >= 2 ? out_channels[1] : nullptr;
        // With 64-bit host buffers the program reads and writes them
        // directly, also when input and output are the same buffers: each
        // frame is read before it is written. 32-bit samples go through
        // double buffers.
        direct_out = wide && out_count >= descriptor.num_outputs;
        for (int32_t c = 0; direct_out && c < descriptor.num_outputs; ++c) direct_out = out_channels[c] != nullptr;
    }

    // The host channel that feeds program input c, if any.
    const Sample* source_of(int32_t c) const {
        if (c < 2 && main_channels) return main_channels[std::min(c, main_bus->numChannels - 1)];
        if (c >= 2 && c < 4 && aux_channels) return aux_channels[std::min(c - 2, aux_bus->numChannels - 1)];
        return nullptr;
    }

    static constexpr bool wide = std::is_same_v<Sample, double>;
    AudioBusBuffers* main_bus;
    AudioBusBuffers* aux_bus;
    Sample** main_channels;
    Sample** aux_channels;
    const Sample* dry_left;
    const Sample* dry_right;
    Sample** out_channels;
    int32 out_count;
    Sample* out0;
    Sample* out1;
    bool direct_out;
};

template <typename Sample>
void Processor::process_chunk(ProcessData& data, int32_t start, int32_t end) {
    if (start >= end) return;
    const ProgramDescriptor& descriptor = *shared->program_host.descriptor;
    const ChunkBuses<Sample> buses(data, descriptor);
    const int32_t segment = std::min(max_block, buffer_block_);
    const double latency = shared->latency;
    for (int32_t pos = start; pos < end;) {
        const int32_t n = std::min(segment, end - pos);
        // The dry signal is taken before any output is written: the host may
        // have passed the same buffers for input and output.
        bypass.record<Sample>(buses.dry_left ? buses.dry_left + pos : nullptr,
                              buses.dry_right ? buses.dry_right + pos : nullptr, n, latency);
        bind_inputs(buses, descriptor.num_inputs, pos, n);
        bind_outputs(buses, descriptor.num_outputs, pos);
        midi_in_events.clear();
        midi_out_events.clear();
        if (data.inputEvents && descriptor.wants_midi_in == 1) convert_midi_input(data.inputEvents, pos, n);

        shared->program_host.run_block(in_ptrs.data(), descriptor.num_inputs, out_ptrs.data(),
                                       descriptor.num_outputs, n, &midi_in_events, &midi_out_events);

        if (data.outputEvents && descriptor.wants_midi_out == 1) convert_midi_output(data.outputEvents, pos);
        copy_outputs(buses, descriptor.num_outputs, pos, n);
        bypass.fade<Sample>(buses.out0 ? buses.out0 + pos : nullptr,
                            buses.out0 && buses.out1 ? buses.out1 + pos : nullptr, n, latency, sample_rate);
        pos += n;
    }
}

// Points every program input at n samples from `pos`: the host's own
// 64-bit channel, the dry rings (already widened), or a scratch buffer.
template <typename Sample>
void Processor::bind_inputs(const ChunkBuses<Sample>& buses, int32_t count, int32_t pos, int32_t n) {
    for (int32_t c = 0; c < count; ++c) {
        const auto slot = static_cast<size_t>(c);
        const Sample* source = buses.source_of(c);
        if constexpr (ChunkBuses<Sample>::wide) {
            if (source) {
                in_ptrs[slot] = source + pos;
                continue;
            }
        }
        // The dry rings hold exactly what inputs 0 and 1 read, already widened.
        if (const double* recorded = c < 2 ? bypass.recorded(c, n) : nullptr) {
            in_ptrs[slot] = recorded;
            continue;
        }
        double* scratch = in_scratch[slot].data();
        if (source)
            std::copy(source + pos, source + pos + n, scratch);
        else
            std::fill(scratch, scratch + n, 0.0);
        in_ptrs[slot] = scratch;
    }
}

// Points every program output at the host's channel or a scratch buffer.
template <typename Sample>
void Processor::bind_outputs(const ChunkBuses<Sample>& buses, int32_t count, int32_t pos) {
    for (int32_t c = 0; c < count; ++c) {
        double* target = out_scratch[static_cast<size_t>(c)].data();
        if constexpr (ChunkBuses<Sample>::wide) {
            if (buses.direct_out) target = buses.out_channels[c] + pos;
        }
        out_ptrs[static_cast<size_t>(c)] = target;
    }
}

// The program's results into the host's output channels (narrowed for
// 32-bit hosts); channels the program does not produce get zeros.
template <typename Sample>
void Processor::copy_outputs(const ChunkBuses<Sample>& buses, int32_t count, int32_t pos, int32_t n) {
    for (int32 ch = 0; ch < buses.out_count; ++ch) {
        Sample* target = buses.out_channels[ch];
        if (!target) continue;
        if (ch >= count) {
            std::fill(target + pos, target + pos + n, Sample(0));
        } else if (!buses.direct_out) {
            const double* result = out_scratch[static_cast<size_t>(ch)].data();
            for (int32_t j = 0; j < n; ++j) target[pos + j] = static_cast<Sample>(result[j]);
        }
    }
}

void Processor::convert_midi_input(IEventList* events, int32_t pos, int32_t n) {
    for (int32 index = 0; index < events->getEventCount(); ++index) {
        Event event{};
        if (events->getEvent(index, event) != kResultOk) continue;
        if (event.sampleOffset < pos || event.sampleOffset >= pos + n) continue;
        MidiEvent message;
        if (to_midi_event(event, event.sampleOffset - pos, message)) midi_in_events.push_back(message);
    }
}

void Processor::convert_midi_output(IEventList* events, int32_t pos) {
    for (const MidiEvent& message : midi_out_events) {
        Event event{};
        if (to_host_event(message, pos + message.offset, event)) events->addEvent(event);
    }
}

}  // namespace jsfx::vst3
