// Cost of the string built-ins the editor calls every frame: value texts
// through sprintf, plain %s copies, and wildcard matching.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_program.h"
#include "jsfx/builtins_string.h"
#include "jsfx/program.h"

namespace {

// Each call writes into string 0: the three cells hold the destination string index 0, the
// format's index 1 and the value. String 2 is filled with 100 characters, so the "%s" case, whose
// value 2 is that string's index, copies 100 characters per call.
void run_sprintf(benchmark::State& state, const char* format, double value) {
    jsfx::bench::BareProgram prog;
    *prog.get_writable_string(1) = format;
    *prog.get_writable_string(2) = std::string(100, 'n');
    double dest = 0, fmt = 1, v = value;
    double* args[] = {&dest, &fmt, &v};
    for (auto _ : state) {
        jsfx::sprintf(prog, 3, args);
        benchmark::DoNotOptimize(prog.get_string(0));
    }
}

void BM_SprintfValueText(benchmark::State& state) { run_sprintf(state, "%+.1f dB", -12.345); }
void BM_SprintfPlainString(benchmark::State& state) { run_sprintf(state, "Preset: %s", 2); }

void BM_MatchStars(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    // "*ab*" never matches a text made only of 'a', so the matcher cannot stop early; the
    // arguments 64 and 4096 show how its cost grows with the text's length.
    for (auto _ : state) benchmark::DoNotOptimize(jsfx::wildcard_match("*ab*", text, false));
}

BENCHMARK(BM_SprintfValueText);
BENCHMARK(BM_SprintfPlainString);
BENCHMARK(BM_MatchStars)->Arg(64)->Arg(4096);

}  // namespace
