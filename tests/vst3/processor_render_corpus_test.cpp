// Renders through the processor pinned by hash: 32- and 64-bit buffers,
// separate and shared (in-place) input and output, blocks of changing size,
// a setting change and the bypass switched on and off in mid-block, so that
// fades start, finish and reverse inside blocks. The hash covers every
// output sample bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "vst3/support/hosted_plugin.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID bypass_id = 1000;

// FNV-1a over the bytes of samples.
template <typename Sample>
void hash_samples(uint64_t& hash, const Sample* samples, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        unsigned char bytes[sizeof(Sample)];
        std::memcpy(bytes, &samples[i], sizeof(Sample));
        for (unsigned char b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
    }
}

template <typename Sample>
uint64_t render_hash(PluginModule& module, bool in_place) {
    constexpr int32_t max_block = 700;
    HostedPlugin plugin(module);
    EXPECT_EQ(plugin.start(48000, max_block, std::is_same_v<Sample, double> ? kSample64 : kSample32), kResultOk);
    const auto input = as_samples<Sample>(drum_hits(48000 * 3, 6000));
    ProcessBlock<Sample> block(max_block);
    // In place: the output bus gets the input's channel pointers.
    std::vector<std::vector<Sample>>& result = in_place ? block.in : block.out;
    if (in_place) {
        if constexpr (std::is_same_v<Sample, double>)
            block.out_bus.channelBuffers64 = block.in_ptrs.data();
        else
            block.out_bus.channelBuffers32 = block.in_ptrs.data();
    }
    uint64_t hash = 0xcbf29ce484222325ull;
    uint32_t state = 3;
    ParameterChanges changes;
    size_t pos = 0;
    for (int n = 0; pos < input[0].size(); ++n) {
        state = state * 1103515245u + 12345u;
        const auto frames = static_cast<int32_t>(std::min<size_t>(1 + (state >> 16) % max_block, input[0].size() - pos));
        block.data.numSamples = frames;
        block.load(input, pos);
        changes.clear();
        const int32_t mid = frames / 2;
        if (n == 0) {
            changes.add(2, 0, 0.75);  // Attack +50 %
            changes.add(4, 0, 0.625);  // Sustain +3 dB
            changes.add(6, 0, 0.75);  // Release Scale x2
        }
        if (n == 40) changes.add(1, mid, 0.0);  // Release mode Sustain
        if (n == 41) changes.add(5, 0, 0.75);  // Release Sustain +50 %
        // On, then off before the fade ends, then on and off again in full.
        if (n == 20 || n == 60 || n == 63) changes.add(bypass_id, mid, 1.0);
        if (n == 21 || n == 90) changes.add(bypass_id, mid, 0.0);
        block.data.inputParameterChanges = &changes;
        plugin.process(block);
        for (auto& channel : result) hash_samples(hash, channel.data(), frames);
        pos += static_cast<size_t>(frames);
    }
    return hash;
}

TEST(ProcessorRenderCorpus, RendersKeepTheirHashes) {
    PluginModule module;
    const struct {
        const char* name;
        uint64_t (*render)(PluginModule&, bool);
        bool in_place;
        uint64_t hash;
    } cases[] = {
        {"32-bit", &render_hash<float>, false, 0x3fd33b29aca56664},
        {"32-bit in place", &render_hash<float>, true, 0x3fd33b29aca56664},
        {"64-bit", &render_hash<double>, false, 0xeefdeb185d7f97ea},
        {"64-bit in place", &render_hash<double>, true, 0xeefdeb185d7f97ea},
    };
    for (const auto& c : cases) {
        const uint64_t hash = c.render(module, c.in_place);
        EXPECT_EQ(hash, c.hash) << c.name << ": 0x" << std::hex << hash;
    }
}

}  // namespace
}  // namespace jsfx::test
