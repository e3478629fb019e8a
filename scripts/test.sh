#!/usr/bin/env bash
# Runs every test: the Release tree, an ASan + UBSan tree, the user bank's
# stress test under ThreadSanitizer, then the bounded fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALTROP_SANITIZE=ON -DKALTROP_BENCH=OFF
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# The tests where threads share a program, under ThreadSanitizer: any data race fails the run.
tsan_tests=(
  effect_kaltrop_user_bank_stress_test
  vst3_concurrent_host_test
  effect_editor_gfx_audio_concurrency_test
)
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DKALTROP_BENCH=OFF
cmake --build build/tsan -j"$jobs" --target "${tsan_tests[@]}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure \
  -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"

# Bounded fuzzing of the parsers that read outside input.
bash fuzz/run.sh
