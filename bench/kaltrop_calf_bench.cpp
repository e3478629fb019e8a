// Kaltrop against Calf Transient Designer (LV2, through lilv): nanoseconds
// per stereo frame on the test drum loop at 48 kHz in blocks of 512, 32-bit
// buffers. Kaltrop runs through its bundle's process() with Release Scale x2,
// Attack +50 % and Sustain +3 dB; Calf with Attack and Release boost +50 %.
// Each benchmark iteration is one round: the whole loop through every
// contestant in turn, so that all of them see the same machine state, with
// the first place passed on from round to round. The
// counters are per contestant: ns_per_frame and the share of Calf's time.
//
// $KALTROP_BENCH_BASELINE may name other builds' Kaltrop.so, separated by
// colons, which then run as further contestants in the same rounds
// (before/after figures).
// Without Calf's bundle the benchmark says so and exits with success.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effect/kaltrop_signals.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "vst3/support/host_objects.h"
#include "vst3/support/plugin_module.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Sample rate for both contestants, passed to the VST3 processing setup and to the LV2
// instantiation.
constexpr double rate = 48000;
// Frames per run() call for every contestant; round() drops any frames of the loop past the last
// whole block.
constexpr int32 block = 512;
// load() checks that this folder exists before creating a lilv world, and only this bundle is
// loaded, not every installed one.
constexpr const char* calf_bundle = "/usr/lib/lv2/calf.lv2/";
constexpr const char* calf_uri = "http://calf.sourceforge.net/plugins/TransientDesigner";

// The loop as 32-bit channels.
struct Loop {
    std::vector<float> left, right;
    // Counts the left channel only; the right is taken to have the same length.
    size_t frames() const { return left.size(); }
};

Loop make_loop() {
    // Both channels are rebuilt from the signal's iterators, so each sample is converted to float
    // here, once, outside the timed rounds.
    const jsfx::test::StereoSignal s = jsfx::test::drum_loop(rate, 2.0);
    return {{s.left.begin(), s.left.end()}, {s.right.begin(), s.right.end()}};
}

// seconds and frames add up over every round; the benchmark resets them after the warm-up and
// divides them for ns per frame.
class Contestant {
public:
    explicit Contestant(std::string name) : name(std::move(name)) {}
    virtual ~Contestant() = default;
    // One block of `block` frames from `in` into the contestant's outputs.
    virtual void run(const float* in_left, const float* in_right) = 0;
    const std::string name;
    double seconds = 0;
    size_t frames = 0;
};

// A Kaltrop.so loaded as a host loads it, processor only.
class KaltropBundle : public Contestant {
public:
    // The steps follow a host's order: load with RTLD_NOW, ModuleEntry, factory, first
    // audio-effect class, initialize, setupProcessing, setActive, setProcessing; any missing step
    // before the component exists throws.
    KaltropBundle(std::string name, const std::string& binary) : Contestant(std::move(name)) {
        handle_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error("cannot load " + binary);
        using Entry = bool (*)(void*);
        using GetFactory = IPluginFactory* (*)();
        // May be null; the destructor calls it only when found.
        exit_ = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"));
        auto entry = reinterpret_cast<Entry>(dlsym(handle_, "ModuleEntry"));
        auto get_factory = reinterpret_cast<GetFactory>(dlsym(handle_, "GetPluginFactory"));
        if (!entry || !get_factory || !entry(handle_)) throw std::runtime_error("not a module: " + binary);
        factory_ = get_factory();
        // Stops at the first class whose category is the audio-effect class; if none is created,
        // component_ stays null and the next check throws.
        for (int32 i = 0; factory_ && i < factory_->countClasses(); ++i) {
            PClassInfo info;
            if (factory_->getClassInfo(i, &info) != kResultOk || std::strcmp(info.category, kVstAudioEffectClass)) continue;
            factory_->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&component_));
            break;
        }
        if (!component_) throw std::runtime_error("no processor in " + binary);
        component_->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor_));
        component_->initialize(nullptr);
        // Realtime mode, 32-bit samples, at most `block` frames per call, at `rate`; this must
        // reach the processor before setActive.
        ProcessSetup setup{kRealtime, kSample32, block, rate};
        processor_->setupProcessing(setup);
        component_->setActive(true);
        processor_->setProcessing(true);

        // One stereo bus each way: outputs go to out_, inputs are repointed at the loop on every
        // run().
        in_bus_.numChannels = out_bus_.numChannels = 2;
        in_bus_.channelBuffers32 = in_ptrs_;
        out_bus_.channelBuffers32 = out_ptrs_;
        data_.symbolicSampleSize = kSample32;
        data_.numSamples = block;
        data_.numInputs = data_.numOutputs = 1;
        data_.inputs = &in_bus_;
        data_.outputs = &out_bus_;
        // Attack +50 %, Sustain +3 dB, Release Scale x2, in the first block.
        settings_.add(2, 0, 0.75);
        settings_.add(4, 0, 0.625);
        settings_.add(6, 0, 0.75);
        // run() sets this back to null after its first process() call, so later blocks carry no
        // parameter changes.
        data_.inputParameterChanges = &settings_;
    }
    // Tears down in the reverse order of the constructor, stopping processing before deactivating
    // and releasing.
    ~KaltropBundle() override {
        if (processor_) {
            processor_->setProcessing(false);
            component_->setActive(false);
            processor_->release();
        }
        if (component_) {
            component_->terminate();
            component_->release();
        }
        if (factory_) factory_->release();
        if (exit_) exit_();
        if (handle_) dlclose(handle_);
    }

    // The loop's own memory is handed to the processor without copying; the casts only satisfy the
    // non-const buffer type.
    void run(const float* in_left, const float* in_right) override {
        in_ptrs_[0] = const_cast<float*>(in_left);
        in_ptrs_[1] = const_cast<float*>(in_right);
        processor_->process(data_);
        data_.inputParameterChanges = nullptr;
        benchmark::DoNotOptimize(out_[0]);
    }

private:
    void* handle_ = nullptr;
    bool (*exit_)() = nullptr;
    IPluginFactory* factory_ = nullptr;
    IComponent* component_ = nullptr;
    IAudioProcessor* processor_ = nullptr;
    float out_[2][block] = {};
    float* in_ptrs_[2] = {};
    float* out_ptrs_[2] = {out_[0], out_[1]};
    AudioBusBuffers in_bus_{}, out_bus_{};
    ProcessData data_;
    jsfx::test::ParameterChanges settings_;
};

// URIs to numbers, for the plug-in's atom ports.
class UridMap {
public:
    LV2_Feature* feature() { return &feature_; }

    // The same lookup the plug-in gets through the feature, for the host's own use.
    LV2_URID map(const char* uri) { return map(this, uri); }

private:
    // Linear search over the URIs seen so far; a URI's number is its index plus one, so 0 is never
    // handed out. Example: the first new URI gets 1, a second gets 2, and asking for the first
    // again gives 1.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = static_cast<UridMap*>(handle)->uris_;
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    std::vector<std::string> uris_;
    // The handle is this object's own address, so a copy of UridMap would still hand out the
    // original's table.
    LV2_URID_Map map_{this, &UridMap::map};
    LV2_Feature feature_{LV2_URID__map, &map_};
};

class Calf : public Contestant {
public:
    // Null when the plug-in is not installed.
    static std::unique_ptr<Calf> load() {
        if (!std::filesystem::exists(calf_bundle)) return nullptr;
        auto calf = std::unique_ptr<Calf>(new Calf);
        return calf->instance_ ? std::move(calf) : nullptr;
    }
    ~Calf() override {
        if (instance_) {
            lilv_instance_deactivate(instance_);
            lilv_instance_free(instance_);
        }
        lilv_world_free(world_);
    }

    void run(const float* in_left, const float* in_right) override {
        lilv_instance_connect_port(instance_, 0, const_cast<float*>(in_left));
        lilv_instance_connect_port(instance_, 1, const_cast<float*>(in_right));
        // The output sequence's size must be reset to its capacity before each run, since the
        // plug-in overwrites it with what it wrote.
        events_out_.atom.size = sizeof events_out_ - sizeof(LV2_Atom);
        events_out_.atom.type = 0;
        lilv_instance_run(instance_, block);
        benchmark::DoNotOptimize(out_[0]);
    }

private:
    // On an early return instance_ stays null, which load() turns into a null result.
    Calf() : Contestant("calf"), world_(lilv_world_new()) {
        LilvNode* bundle = lilv_new_file_uri(world_, nullptr, calf_bundle);
        lilv_world_load_bundle(world_, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world_, calf_uri);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
        lilv_node_free(uri);
        if (!plugin) return;
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        controls_.assign(ports, 0.0f);
        // Fills every port's slot with its default; slots of non-control ports are never
        // connected.
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, controls_.data());
        const LV2_Feature* features[] = {urids_.feature(), nullptr};
        instance_ = lilv_plugin_instantiate(plugin, rate, features);
        if (!instance_) return;
        LilvNode* audio = lilv_new_uri(world_, LV2_CORE__AudioPort);
        LilvNode* atom = lilv_new_uri(world_, LV2_ATOM__AtomPort);
        LilvNode* output = lilv_new_uri(world_, LV2_CORE__OutputPort);
        int audio_out = 0;
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            // The two boosts are set by port symbol, over the defaults.
            if (symbol == "attack_boost" || symbol == "release_boost") controls_[i] = 0.5f;
            if (lilv_port_is_a(plugin, port, audio)) {
                // Output audio ports go to out_[0] and out_[1] in turn; input audio ports stay
                // unconnected here, and run() connects ports 0 and 1 on every block.
                if (lilv_port_is_a(plugin, port, output)) lilv_instance_connect_port(instance_, i, out_[audio_out++ & 1]);
            } else if (lilv_port_is_a(plugin, port, atom)) {
                lilv_instance_connect_port(instance_, i, lilv_port_is_a(plugin, port, output) ? &events_out_ : &events_in_);
            } else {
                // Any port neither audio nor atom is connected to its own controls_ slot, control
                // outputs included.
                lilv_instance_connect_port(instance_, i, &controls_[i]);
            }
        }
        lilv_node_free(audio);
        lilv_node_free(atom);
        lilv_node_free(output);
        // A sequence holding only its body header: an empty event list.
        events_in_.atom.size = sizeof(LV2_Atom_Sequence_Body);
        events_in_.atom.type = urids_.map(LV2_ATOM__Sequence);
        lilv_instance_activate(instance_);
    }

    LilvWorld* world_;
    LilvInstance* instance_ = nullptr;
    UridMap urids_;
    std::vector<float> controls_;
    float out_[2][block] = {};
    // Atom sequences: the input one empty, the output one with room to write.
    struct alignas(8) Sequence {
        LV2_Atom atom{};
        LV2_Atom_Sequence_Body body{};
        uint8_t room[4096] = {};
    };
    Sequence events_in_, events_out_;
};

// The whole loop through one contestant, timed.
void round(Contestant& c, const Loop& loop) {
    // Integer division: a loop length that is no multiple of `block` loses its last frames.
    const size_t blocks = loop.frames() / block;
    const auto start = std::chrono::steady_clock::now();
    for (size_t b = 0; b < blocks; ++b) c.run(loop.left.data() + b * block, loop.right.data() + b * block);
    c.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.frames += blocks * block;
}

// Filled by main before the benchmarks run, with the LV2 contestant last; BM_KaltropAgainstCalf
// reads it as such.
std::vector<std::unique_ptr<Contestant>> contestants;

void BM_KaltropAgainstCalf(benchmark::State& state) {
    const Loop loop = make_loop();
    for (auto& c : contestants) {
        // The warm-up round puts code and data into the caches and lets each plug-in settle before
        // timing starts.
        round(*c, loop);  // warm-up, not counted
        c->seconds = 0;
        c->frames = 0;
    }
    size_t first = 0;
    for (auto _ : state) {
        // Who goes first changes from round to round.
        double seconds = 0;
        for (size_t k = 0; k < contestants.size(); ++k) {
            Contestant& c = *contestants[(first + k) % contestants.size()];
            const double before = c.seconds;
            round(c, loop);
            // Only time spent inside round() counts, not the rotation around it.
            seconds += c.seconds - before;
        }
        // With three contestants the order goes 0,1,2, then 1,2,0, then 2,0,1, and repeats.
        first = (first + 1) % contestants.size();
        state.SetIterationTime(seconds);
    }
    const Contestant& calf = *contestants.back();
    // After at least one counted round frames is nonzero, so the division is defined.
    const double calf_ns = calf.seconds * 1e9 / static_cast<double>(calf.frames);
    for (const auto& c : contestants) {
        const double ns = c->seconds * 1e9 / static_cast<double>(c->frames);
        state.counters[c->name + "_ns_per_frame"] = ns;
        // A share of 0.5 means half the LV2 contestant's time per frame.
        if (c.get() != &calf) state.counters[c->name + "_share_of_calf"] = ns / calf_ns;
    }
}
// With manual time the reported time per iteration is the SetIterationTime value, not wall time
// around the loop body.
BENCHMARK(BM_KaltropAgainstCalf)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Called before any plug-in is loaded.
    jsfx::test::isolate_user_folders();
    std::unique_ptr<Calf> calf = Calf::load();
    if (!calf) {
        std::printf("Calf Transient Designer (%s) is not installed: nothing to compare.\n", calf_bundle);
        return 0;
    }
    contestants.push_back(std::make_unique<KaltropBundle>("kaltrop", jsfx::test::bundle_binary_path()));
    if (const char* baselines = std::getenv("KALTROP_BENCH_BASELINE")) {
        // One or more binaries, separated by colons: baseline, baseline2, ...
        std::string list = baselines;
        // "a.so:b.so" gives "baseline" for a.so and "baseline2" for b.so; because the loop runs
        // while start is at most the length, a trailing colon adds an entry with an empty path.
        for (size_t start = 0, k = 1; start <= list.size(); ++k) {
            const size_t end = std::min(list.find(':', start), list.size());
            const std::string name = k == 1 ? "baseline" : "baseline" + std::to_string(k);
            contestants.push_back(std::make_unique<KaltropBundle>(name, list.substr(start, end - start)));
            start = end + 1;
        }
    }
    // Pushed last so that contestants.back() is the reference for the shares.
    contestants.push_back(std::move(calf));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs every contestant's destructor, unloading the modules and freeing the lilv world, before
    // main returns.
    contestants.clear();
    return 0;
}
