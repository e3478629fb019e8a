// libFuzzer target for the processor's state: any byte string given to
// setState is either refused, and then changes nothing, or taken, and then
// the processor's sliders stay within their ranges and it saves a stream that
// loads again (also in a new session) and saves unchanged. The stream parser
// and writer agree with the processor on every input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "jsfx/gmem.h"
#include "public.sdk/source/common/memorystream.h"
#include "vst3/processor.h"
#include "vst3/state_codec.h"

namespace {

using jsfx::vst3::Processor;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;

void check(bool ok) {
    if (!ok) std::abort();
}

std::string saved(Processor& processor) {
    Steinberg::MemoryStream stream;
    check(processor.getState(&stream) == kResultOk);
    return std::string(stream.getData(), static_cast<size_t>(stream.getSize()));
}

tresult load(Processor& processor, const std::string& bytes) {
    Steinberg::MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<Steinberg::TSize>(bytes.size()));
    return processor.setState(&stream);
}

struct Parsed {
    bool ok = false;
    std::vector<jsfx::vst3::SliderValue> values;
    std::string blob;
    bool bypass = false;
};

Parsed parse(const std::string& bytes) {
    Parsed p;
    Steinberg::MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<Steinberg::TSize>(bytes.size()));
    p.ok = jsfx::vst3::parse_state(&stream, p.values, p.blob, &p.bypass);
    return p;
}

// The user bank lives in the shared block: emptying it starts a new session.
void empty_bank(Processor& processor) {
    double* cells = processor.shared->program().gmem_block->data;
    std::fill(cells, cells + 10000, 0.0);
}

struct Setup {
    Setup() {
        // No preset or gmem folder: every file operation fails at once and
        // nothing outlives the run.
        setenv("ORLUND_PRESETS_DIR", "", 1);
        setenv("JSFX_GMEM_DIR", "", 1);
        check(processor->initialize(nullptr) == kResultOk);
        baseline = saved(*processor);
    }
    ~Setup() {
        processor->terminate();
        processor->release();
    }
    Processor* processor = new Processor;
    std::string baseline;  // a fresh instance's state
};

// Every slider of the program is stored once, in row order, within its range.
void check_slider_values(Processor& processor, const Parsed& state) {
    check(state.values.size() == processor.slider_params.size());
    for (size_t i = 0; i < state.values.size(); ++i) {
        const jsfx::SliderDescriptor& row = *processor.slider_params[i].row;
        check(state.values[i].number == row.number);
        check(state.values[i].value >= row.min_value && state.values[i].value <= row.max_value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    Processor& processor = *setup.processor;
    // Every input meets the same instance: a fresh state and an empty bank.
    empty_bank(processor);
    check(load(processor, setup.baseline) == kResultOk);
    check(saved(processor) == setup.baseline);

    const std::string input(reinterpret_cast<const char*>(data), size);
    const tresult result = load(processor, input);
    check(result == kResultOk || result == kResultFalse);
    check(parse(input).ok == (result == kResultOk));
    if (result != kResultOk) {
        check(saved(processor) == setup.baseline);
        return 0;
    }

    const std::string resaved = saved(processor);
    const Parsed state = parse(resaved);
    check(state.ok);
    check_slider_values(processor, state);
    Steinberg::MemoryStream rewritten;
    check(jsfx::vst3::write_state(&rewritten, state.values, state.blob, state.bypass));
    check(std::string(rewritten.getData(), static_cast<size_t>(rewritten.getSize())) == resaved);

    // Loading what was saved gives it back: in this session (the bank now
    // holds the state's user presets) and in a new one.
    check(load(processor, resaved) == kResultOk);
    check(saved(processor) == resaved);
    empty_bank(processor);
    check(load(processor, resaved) == kResultOk);
    check(saved(processor) == resaved);
    return 0;
}
