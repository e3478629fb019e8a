#!/usr/bin/env bash
# Runs every test: the Release tree, an ASan + UBSan tree, the tests listed
# in tsan_tests under ThreadSanitizer, then the bounded fuzzers. The editor's
# tests need an X server: all of it runs under one Xvfb of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# A test that hangs fails after this many seconds instead of stalling the run.
test_timeout=600

# A free display chosen by the server itself (-displayfd); -noreset keeps it
# from resetting whenever its last client leaves, which would fail the next
# connection.
xvfb_dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$xvfb_dir"' EXIT
for _ in $(seq 100); do
  [ -s "$xvfb_dir/display" ] && break
  sleep 0.1
done
if [ ! -s "$xvfb_dir/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$xvfb_dir/log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$xvfb_dir/display")"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs" --timeout "$test_timeout"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALTROP_SANITIZE=ON -DKALTROP_BENCH=OFF
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs" --timeout "$test_timeout"

# The tests where threads share a program, under ThreadSanitizer: any data race fails the run.
tsan_tests=(
  effect_kaltrop_user_bank_stress_test
  vst3_concurrent_host_test
  effect_editor_gfx_audio_concurrency_test
  vst3_processor_block_test
)
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DKALTROP_BENCH=OFF
cmake --build build/tsan -j"$jobs" --target "${tsan_tests[@]}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure --timeout "$test_timeout" \
  -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"

# Bounded fuzzing of the parsers that read outside input.
bash fuzz/run.sh
