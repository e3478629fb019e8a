#pragma once
// Test signals and settings for the envelope shaper, and a small driver that
// runs a Kaltrop_Program through a ProgramHost the way the processor does.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/kaltrop_program.h"
#include "jsfx/program_host.h"

namespace jsfx::test {

// Values for sliders 1..10; the defaults are the neutral setting.
struct KaltropSettings {
    std::string name;
    double mode = 1, attack = 0, decay = 1, sustain = 0, release_sustain = 0, release_scale = 1,
           release_time = 300, output_db = 0, theme = 0, input_db = 0;

    double slider(int n) const {
        const double values[] = {mode, attack, decay, sustain, release_sustain, release_scale,
                                 release_time, output_db, theme, input_db};
        return values[n - 1];
    }
};

inline std::vector<KaltropSettings> shaping_settings() {
    std::vector<KaltropSettings> s(4);
    s[0].name = "Neutral";
    s[1].name = "Scale2Attack50Sustain3";
    s[1].release_scale = 2;
    s[1].attack = 50;
    s[1].sustain = 3;
    s[2].name = "Sustain50";
    s[2].mode = 0;
    s[2].release_sustain = 50;
    s[3].name = "Time120";
    s[3].mode = 2;
    s[3].release_time = 120;
    return s;
}

// A stereo drum loop: a decaying noise burst every 250 ms, the bursts
// cycling through 0, -10, -20, -30 and -40 dB, with silence between them.
struct StereoSignal {
    std::vector<double> left, right;
    size_t size() const { return left.size(); }
};

inline StereoSignal drum_loop(double rate, double seconds, uint32_t seed = 12345) {
    StereoSignal s;
    const size_t n = static_cast<size_t>(rate * seconds);
    const size_t period = static_cast<size_t>(rate * 0.25);
    const size_t burst = static_cast<size_t>(rate * 0.08);
    s.left.assign(n, 0.0);
    s.right.assign(n, 0.0);
    uint32_t state = seed;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t hit = i / period;
        const size_t t = i % period;
        if (t >= burst) continue;
        const double peak = std::pow(10.0, -10.0 * static_cast<double>(hit % 5) / 20);
        const double envelope = peak * std::exp(-static_cast<double>(t) / (0.025 * rate));
        s.left[i] = envelope * noise();
        s.right[i] = envelope * noise();
    }
    return s;
}

// A program inside a ProgramHost, set up at a sample rate with settings.
class KaltropRig {
public:
    explicit KaltropRig(double rate, const KaltropSettings& settings = {}, int32_t max_block = 512) {
        std::unique_ptr<Program> owned = std::make_unique<Kaltrop_Program>();
        program = static_cast<Kaltrop_Program*>(owned.get());
        host = std::make_unique<ProgramHost>(owned, program_descriptor());
        host->set_processing(max_block, rate);
        host->run_init(false);
        apply(settings);
    }

    void apply(const KaltropSettings& settings) {
        for (int n = 1; n <= 10; ++n) host->set_slider(n, true, settings.slider(n));
    }

    // Runs the signal in blocks of `block` frames and returns the output.
    StereoSignal run(const StereoSignal& in, int32_t block = 256) {
        StereoSignal out;
        out.left.assign(in.size(), 0.0);
        out.right.assign(in.size(), 0.0);
        for (size_t pos = 0; pos < in.size(); pos += static_cast<size_t>(block)) {
            const int32_t length = static_cast<int32_t>(std::min<size_t>(block, in.size() - pos));
            const double* inputs[2] = {in.left.data() + pos, in.right.data() + pos};
            double* outputs[2] = {out.left.data() + pos, out.right.data() + pos};
            host->run_block(inputs, 2, outputs, 2, length, nullptr, nullptr);
        }
        return out;
    }

    Kaltrop_Program* program;
    std::unique_ptr<ProgramHost> host;
};

}  // namespace jsfx::test
