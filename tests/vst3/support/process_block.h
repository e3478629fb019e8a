/*
 * The buffers form a chain: `in` and `out` own the samples, in_ptrs and out_ptrs point into them,
 * the two bus structs point at those pointer arrays, and `data` points at the buses. Because
 * `data` holds raw pointers into the object's own members, copying is deleted, and the channel
 * vectors must not be resized after construction. Tests may change data.numSamples to process a
 * shorter block within the same buffers.
 */
#pragma once
// One audio block for IAudioProcessor::process with its buffers made up
// front: filling inputs and calling process allocate nothing.
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace jsfx::test {

template <typename Sample>
class ProcessBlock {
public:
    // Only these two sample types have matching VST 3 buffer fields and symbolic sizes.
    static_assert(std::is_same_v<Sample, float> || std::is_same_v<Sample, double>);

    ProcessBlock(int32_t frames, int32_t in_channels = 2, int32_t out_channels = 2)
        : in(static_cast<size_t>(in_channels), std::vector<Sample>(static_cast<size_t>(frames))),
          out(static_cast<size_t>(out_channels), std::vector<Sample>(static_cast<size_t>(frames))) {
        for (auto& channel : in) in_ptrs.push_back(channel.data());
        for (auto& channel : out) out_ptrs.push_back(channel.data());
        in_bus.numChannels = in_channels;
        out_bus.numChannels = out_channels;
        set_buffers(in_bus, in_ptrs);
        set_buffers(out_bus, out_ptrs);
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = std::is_same_v<Sample, double> ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
        data.numSamples = frames;
        // A side with zero channels has no bus at all, rather than an empty one.
        data.numInputs = in_channels > 0 ? 1 : 0;
        data.numOutputs = out_channels > 0 ? 1 : 0;
        data.inputs = in_channels > 0 ? &in_bus : nullptr;
        data.outputs = out_channels > 0 ? &out_bus : nullptr;
    }
    ProcessBlock(const ProcessBlock&) = delete;
    ProcessBlock& operator=(const ProcessBlock&) = delete;

    // Reports the current numSamples, which run_through shortens for a final partial block. The
    // buffers keep their constructed length.
    int32_t frames() const { return data.numSamples; }
    // Copies frames() samples per channel from `source` starting at `start` (zeros past its end).
    void load(const std::vector<std::vector<Sample>>& source, size_t start) {
        for (size_t c = 0; c < in.size(); ++c) {
            // When the source has fewer channels than the inputs, its last channel is reused. A
            // mono source fed to 2 inputs fills both.
            const auto& from = source[std::min(c, source.size() - 1)];
            // For example, with a 10-sample source, start 8 and 4-frame buffers, two samples are
            // copied and then two zeros.
            for (size_t i = 0; i < in[c].size(); ++i) in[c][i] = start + i < from.size() ? from[start + i] : Sample(0);
        }
    }
    void fill_output(Sample value) {
        for (auto& channel : out) std::fill(channel.begin(), channel.end(), value);
    }

    std::vector<std::vector<Sample>> in;
    std::vector<std::vector<Sample>> out;
    std::vector<Sample*> in_ptrs;
    std::vector<Sample*> out_ptrs;
    Steinberg::Vst::AudioBusBuffers in_bus{};
    Steinberg::Vst::AudioBusBuffers out_bus{};
    Steinberg::Vst::ProcessData data;

private:
    // Only the pointer field for Sample is set. The other stays null from in_bus{} and out_bus{}.
    static void set_buffers(Steinberg::Vst::AudioBusBuffers& bus, std::vector<Sample*>& pointers) {
        if constexpr (std::is_same_v<Sample, double>)
            bus.channelBuffers64 = pointers.data();
        else
            bus.channelBuffers32 = pointers.data();
    }
};

}  // namespace jsfx::test
