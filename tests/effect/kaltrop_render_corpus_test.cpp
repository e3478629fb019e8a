// Renders of the envelope shaper pinned by hash: every release mode, every
// factory preset and settings at and beyond the ends of the sliders' ranges,
// over ordinary drum loops, loops strewn with samples that are not audio and
// loops faded into the subnormal range, in blocks of changing size. The hash
// covers every output sample, every script variable and the memory the
// signal path writes, bit for bit; a change of any of them fails the case.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effect/kaltrop_signals.h"
#include "effect/kaltrop_tables.h"

namespace jsfx {
namespace {

using test::KaltropRig;
using test::KaltropSettings;
using test::StereoSignal;

// FNV-1a over the bytes of doubles.
class Hash {
public:
    void add(double x) {
        unsigned char bytes[sizeof x];
        std::memcpy(bytes, &x, sizeof x);
        for (unsigned char b : bytes) value_ = (value_ ^ b) * 0x100000001b3ull;
    }
    void add(const double* xs, size_t n) {
        for (size_t i = 0; i < n; ++i) add(xs[i]);
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

// The drum loop with runs of zeros of both signs, tiny, huge and non-finite
// samples dropped into it.
StereoSignal strewn_loop(double rate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double odd[] = {0.0, -0.0, 1e-300, -1e-310, 1e-250, 9.99e4, -1e5, 2e5, nan, inf, -inf, 1e-200, 5e-324};
    StereoSignal s = test::drum_loop(rate, 0.9, 77);
    uint32_t state = 5;
    for (size_t i = 0; i < s.size(); i += 1 + (state >> 20) % 3000) {
        state = state * 1664525u + 1013904223u;
        const size_t run = 1 + (state >> 8) % 200;
        for (size_t j = i; j < std::min(s.size(), i + run); ++j) {
            s.left[j] = odd[(j + state) % 13];
            if (state & 1) s.right[j] = odd[(j * 7 + state) % 13];
        }
    }
    return s;
}

// The drum loop fading exponentially from full scale to 1e-310.
StereoSignal faded_loop(double rate) {
    StereoSignal s = test::drum_loop(rate, 0.9, 31);
    for (size_t i = 0; i < s.size(); ++i) {
        const double fade = std::pow(1e-310, static_cast<double>(i) / static_cast<double>(s.size() - 1));
        s.left[i] *= fade;
        s.right[i] *= fade;
    }
    return s;
}

// How the program host runs @sample: the virtual call per frame, or the
// program's own block loop, with separate or shared (in-place) buffers.
enum class Drive { frame_by_frame, block_loop, block_loop_in_place };

// Runs the three loops one after the other through one program, in blocks
// of 1 to 700 frames, and hashes outputs, variables and the written memory.
uint64_t render_hash(const KaltropSettings& settings, double rate, Drive drive) {
    KaltropRig rig(rate, settings, 700);
    if (drive != Drive::frame_by_frame) rig.host->use_sample_loop(sample_loop_of<Kaltrop_Program>());
    Hash hash;
    uint32_t state = 1;
    for (const StereoSignal& in : {test::drum_loop(rate, 1.2, 2024), strewn_loop(rate), faded_loop(rate)}) {
        StereoSignal out;
        out.left.assign(in.size(), 0.0);
        out.right.assign(in.size(), 0.0);
        if (drive == Drive::block_loop_in_place) out = in;
        const StereoSignal& source = drive == Drive::block_loop_in_place ? out : in;
        for (size_t pos = 0; pos < in.size();) {
            state = state * 1103515245u + 12345u;
            const size_t length = std::min<size_t>(1 + (state >> 16) % 700, in.size() - pos);
            const double* inputs[2] = {source.left.data() + pos, source.right.data() + pos};
            double* outputs[2] = {out.left.data() + pos, out.right.data() + pos};
            rig.host->run_block(inputs, 2, outputs, 2, static_cast<int32_t>(length), nullptr, nullptr);
            pos += length;
        }
        hash.add(out.left.data(), out.size());
        hash.add(out.right.data(), out.size());
    }
    const Kaltrop_Program& p = *rig.program;
    for (const kaltrop::VariableRow& row : kaltrop::variable_table) hash.add(p.*row.member);
    hash.add(p.memory, 2048);          // look-ahead delay lines
    hash.add(p.memory + 4096, 32768);  // display rings
    hash.add(p.memory + 36864, 64);    // hit ring
    return hash.value();
}

// Factory preset n as settings, read from the rows @init builds.
KaltropSettings factory_preset(int n) {
    KaltropRig rig(48000);
    const Kaltrop_Program& p = *rig.program;
    const double* row = p.memory + static_cast<size_t>(p.fact) + 16 * static_cast<size_t>(n);
    KaltropSettings s;
    s.name = "Factory" + std::to_string(n);
    double* fields[] = {&s.mode,          &s.attack,    &s.decay,        &s.sustain, &s.release_sustain,
                        &s.release_scale, &s.release_time, &s.output_db, &s.theme,   &s.input_db};
    for (int i = 0; i < 10; ++i) *fields[i] = row[i + 1];
    return s;
}

struct CorpusCase {
    KaltropSettings settings;
    double rate;
    uint64_t hash;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<CorpusCase> corpus() {
    // name, mode, attack, decay, sustain, release sustain, release scale, release time, out, theme, in
    std::vector<CorpusCase> cases = {
        {{"SustainPlus50", 0, 0, 1, 0, 50, 1, 300, 0, 0, 0}, 48000, 0xeeebc3beab33d3f6},
        {{"SustainMinus100", 0, 0, 1, 0, -100, 1, 300, 0, 0, 0}, 48000, 0x2c24edc6ae892b5f},
        {{"SustainPlus100Attack50", 0, 50, 1, 3, 100, 1, 300, 0, 0, 0}, 48000, 0x7447a59895c3e6d2},
        {{"SustainZeroDecay0.5", 0, 0, 0.5, 0, 0, 1, 300, 0, 0, 0}, 48000, 0x91dc893fab10d3b5},
        {{"ScaleNeutral", 1, 0, 1, 0, 0, 1, 300, 0, 0, 0}, 48000, 0xf442d136240ecd78},
        {{"Scale2Attack50Sustain3", 1, 50, 1, 3, 0, 2, 300, 0, 0, 0}, 48000, 0xd2c983ecd0ba9f30},
        {{"Scale0.25DecayMinus", 1, -30, 0.5, -6, 0, 0.25, 300, 0, 0, 0}, 48000, 0xfdb97d42e64bced8},
        {{"Scale4", 1, 0, 1, 0, 0, 4, 300, 0, 0, 0}, 48000, 0x2b2eda9622b7b20a},
        {{"Time15", 2, 0, 1, 0, 0, 1, 15, 0, 0, 0}, 48000, 0x8e0749c17d670313},
        {{"Time120Attack100", 2, 100, 1, 0, 0, 1, 120, 0, 0, 0}, 48000, 0x773c6c9009ac81d2},
        {{"Time3000Decay3", 2, 0, 3, 0, 0, 1, 3000, 0, 0, 0}, 48000, 0xb9813bc1e8e758d6},
        {{"AllMinimum", 0, -100, 0.25, -12, -100, 0.25, 15, -24, 0, -24}, 48000, 0x731fb93f823655a5},
        {{"AllMaximum", 2, 100, 4, 12, 100, 4, 3000, 24, 2, 24}, 48000, 0x78900afc1a16ff01},
        {{"ScaleMaximumGains", 1, 100, 0.25, 12, 100, 4, 3000, 24, 0, 24}, 48000, 0xb619d008cdaf6d33},
        {{"ScaleMinimumGains", 1, -100, 4, -12, -100, 0.25, 15, -24, 0, -24}, 48000, 0x6afded243594ac1a},
        {{"BeyondRanges", 1, 0, 1, 1e-35, 0, 1e300, 300, 0, 0, 700}, 48000, 0x3da9ae9b492c2433},
        {{"EndlessTime", 2, 0, 1, 0, 0, 1, 1e308, 0, 0, 0}, 48000, 0x529473a9fb335207},
        {{"NotANumber", nan, nan, nan, nan, nan, nan, nan, nan, nan, nan}, 48000, 0x276d7171cabe8aec},
        {{"Scale2Attack50Sustain3", 1, 50, 1, 3, 0, 2, 300, 0, 0, 0}, 44100, 0x5eed47a540d65185},
        {{"SustainPlus50", 0, 0, 1, 0, 50, 1, 300, 0, 0, 0}, 96000, 0x996547382dcec00b},
        {{"Time120Attack100", 2, 100, 1, 0, 0, 1, 120, 0, 0, 0}, 192000, 0xc0eb44fc560c189d},
        {{"Scale2Attack50Sustain3", 1, 50, 1, 3, 0, 2, 300, 0, 0, 0}, 1000, 0xe74386160784e6},
    };
    const uint64_t factory[] = {
        0xf442d136240ecd78, 0x8b1157c357c3101d, 0xaafef42663640b3f, 0x4e31191213e6aa92,
        0x300933182aa7b259, 0x2f665278dafdbefd, 0x24f03f24bbb8258d,
    };
    for (int n = 0; n < 7; ++n) cases.push_back({factory_preset(n), 48000, factory[n]});
    return cases;
}

TEST(KaltropRenderCorpus, RendersKeepTheirHashes) {
    const struct {
        const char* name;
        Drive drive;
    } drives[] = {
        {"frame by frame", Drive::frame_by_frame},
        {"block loop", Drive::block_loop},
        {"block loop in place", Drive::block_loop_in_place},
    };
    for (const auto& d : drives) {
        for (const CorpusCase& c : corpus()) {
            const uint64_t hash = render_hash(c.settings, c.rate, d.drive);
            EXPECT_EQ(hash, c.hash) << c.settings.name << " at " << c.rate << " Hz, " << d.name << ": 0x" << std::hex
                                    << hash;
        }
    }
}

}  // namespace
}  // namespace jsfx
