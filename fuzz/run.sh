#!/usr/bin/env bash
# Builds the libFuzzer targets (WAVE parser, preset files, ...) with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs each for a bounded
# time on a seed corpus made here. Exits non-zero when a fuzzer finds a crash,
# a leak or undefined behaviour; the work folder (with the crashing input) is
# then kept.
#
#   FUZZ_SECONDS   run time of each target in seconds (default 60)
#   FUZZ_WORK_DIR  folder for the binary, corpus and artifacts (default: a new temporary one)
#   FUZZ_JOBS      parallel compiles (default: the number of processors)
#   KALTROP_VST3_SDK_DIR  the VST 3 SDK subset (default: Debian's, as in the CMake build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
cxx="${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}"
work="${FUZZ_WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/kaltrop-fuzz.XXXXXX")}"
mkdir -p "$work/corpus" "$work/artifacts"
keep_work=1
cleanup() { if [[ $keep_work == 0 && -z "${FUZZ_WORK_DIR:-}" ]]; then rm -rf "$work"; fi; }
trap cleanup EXIT

sdk="${KALTROP_VST3_SDK_DIR:-/usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK}"
compile_jobs="${FUZZ_JOBS:-$(nproc)}"
# One set of flags for every object, so the targets share what they have in
# common. The SDK's debug checks are off, as in the CMake build.
# The libraries the run time builds on, as in src/CMakeLists.txt.
program_libraries=(sndfile freetype2 fontconfig)
read -ra program_cflags <<< "$(pkg-config --cflags "${program_libraries[@]}")"
read -ra program_libs <<< "$(pkg-config --libs "${program_libraries[@]}")"
# The version has one home, the project line of the top CMakeLists.txt.
version=$(sed -n 's/^project(Kaltrop VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ -n $version ]] || { echo "fuzz: no project version in CMakeLists.txt" >&2; exit 1; }
cxx_flags=(-std=c++20 -g -O1 "-fsanitize=fuzzer,address,undefined" -fno-sanitize-recover=all
           -I "$root/src" -I "$root/tests" -isystem "$sdk" -DRELEASE=1 "${program_cflags[@]}"
           "-DKALTROP_VERSION=\"$version\""
           -DKALTROP_WEB_SITE='""')  # a build setting of the bundle; fuzzing never opens it

compile() {  # $1: source; $2: object
    local quiet=()
    [[ $1 == "$sdk"/* ]] && quiet=(-w)  # third-party code: its warnings are not ours to fix
    mkdir -p "$(dirname "$2")"
    "$cxx" "${cxx_flags[@]}" "${quiet[@]}" -c "$1" -o "$2.part" && mv "$2.part" "$2"
}

build_target() {  # $1: target name; the rest: sources (under src/, or absolute paths) and link flags it needs
    local name="$1"; shift
    local objects=() link_flags=() pids=() arg source object pid
    echo "fuzz: building $name with $cxx in $work"
    for arg in "$@"; do
        if [[ $arg == -* ]]; then link_flags+=("$arg"); continue; fi
        if [[ $arg == /* ]]; then source="$arg"; else source="$root/src/$arg"; fi
        object="$work/obj$source.o"
        objects+=("$object")
        [[ -f $object ]] && continue  # built for an earlier target
        compile "$source" "$object" &
        pids+=($!)
        if ((${#pids[@]} >= compile_jobs)); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
    "$cxx" "${cxx_flags[@]}" "$root/fuzz/${name}_fuzz.cpp" "${objects[@]}" "${link_flags[@]}" -o "$work/${name}_fuzz"
    mkdir -p "$work/corpus/$name"
}

status=0
run_target() {  # $1: target name; $2: maximum input length
    echo "fuzz: running $1 for ${seconds}s"
    "$work/${1}_fuzz" -max_total_time="$seconds" -max_len="$2" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$work/artifacts/${1}-" -print_final_stats=1 "$work/corpus/$1" || status=$?
}

build_target wave_reader jsfx/wave_reader.cpp jsfx/resampler.cpp
build_target preset_file jsfx/preset_files.cpp jsfx/preset_file_format.cpp jsfx/gmem.cpp jsfx/program.cpp \
    jsfx/file_io.cpp
# The effect's state reader runs the whole compiled program.
mapfile -t program_sources < <(cd "$root/src" && find jsfx effect -name '*.cpp' | sort)
build_target state "${program_sources[@]}" "${program_libs[@]}" -lpthread
cp "$root"/fuzz/state_seeds/*.bin "$work/corpus/state/"
build_target png_loader jsfx/gfx/image/png_loader.cpp
cp "$root"/fuzz/png_seeds/*.png "$work/corpus/png_loader/"
# The processor's setState runs the shell's classes (all but the module
# entry) over the SDK files the CMake build compiles.
mapfile -t shell_sources < <(cd "$root/src" && find vst3 sdk -maxdepth 1 -name '*.cpp' \
    ! -name plugin_entry.cpp ! -name module_entry.cpp | sort)
# shellcheck disable=SC2016  # ${sdk} is CMake's, matched literally
mapfile -t sdk_sources < <(sed -n '/^set(sdk_sources/,/)/s|.*${sdk}/\([^ )]*\.cpp\).*|'"$sdk"'/\1|p' \
    "$root/src/vst3/CMakeLists.txt")
((${#sdk_sources[@]} > 0)) || { echo "fuzz: no SDK sources listed in src/vst3/CMakeLists.txt" >&2; exit 1; }
# The shell links the editor's window layer, and with it the X libraries.
mapfile -t window_sources < <(cd "$root/src" && find platform -name '*.cpp' | sort)
window_libraries=(xcb xcb-shm xkbcommon xkbcommon-x11 xcb-xkb xcb-cursor)
read -ra window_libs <<< "$(pkg-config --libs "${window_libraries[@]}")"
build_target vst3_state "${program_sources[@]}" "${shell_sources[@]}" "${window_sources[@]}" "${sdk_sources[@]}" \
    "${program_libs[@]}" "${window_libs[@]}" -lpthread

# Seeds: a hand-made minimal file, one with an odd-sized chunk before "data",
# and (when sox is there) the common integer, float and extensible formats.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
minimal_wave() {  # $1: extra chunk bytes before "data" (printf format)
    local extra="$1" extra_len="$2"
    { printf 'RIFF'; le32 $((36 + extra_len + 8)); printf 'WAVEfmt '; le32 16
      le16 1; le16 2; le32 8000; le32 32000; le16 4; le16 16
      printf "$extra"; printf 'data'; le32 8; printf '\x00\x80\xff\x7f\x01\x00\xfe\xff'; }
}
minimal_wave "" 0 > "$work/corpus/wave_reader/minimal.wav"
minimal_wave 'odd \x03\x00\x00\x00abc\x00' 12 > "$work/corpus/wave_reader/odd_chunk.wav"
if command -v sox > /dev/null; then
    i=0
    for format in "-e signed-integer -b 16 -c 2" "-e signed-integer -b 24 -c 1" "-e signed-integer -b 32 -c 2" \
                "-e floating-point -b 32 -c 2" "-e floating-point -b 64 -c 1" "-e signed-integer -b 24 -c 3" \
                "-e unsigned-integer -b 8 -c 1"; do
        # shellcheck disable=SC2086
        sox -q -n -r 11025 $format "$work/corpus/wave_reader/sox_$i.wav" synth 0.003 sine 440 || true
        i=$((i + 1))
    done
fi

one='\x00\x00\x00\x00\x00\x00\xf0\x3f'  # the double 1.0

# Preset seeds: a valid file, one claiming 0xFFFFFFFF values, one cut short.
preset_file() {  # $1: count field; $2: number of doubles present
    printf 'ORLDPRE1'; le32 "$1"
    for ((k = 0; k < $2; k++)); do printf '%b' "$one"; done
}
preset_file 3 3 > "$work/corpus/preset_file/valid"
preset_file 4294967295 2 > "$work/corpus/preset_file/huge_count"
preset_file 5 1 | head -c 15 > "$work/corpus/preset_file/short"

# Processor state seeds: each effect state seed in a "JSFXVST3" stream with
# two slider values (2 and 8, both 1.0) and the bypass on; one without the
# optional bypass field.
processor_state() {  # $1: the program's state; $2: the bypass field (printf format)
    printf 'JSFXVST3'; le32 1; le32 2
    le32 2; printf '%b' "$one"; le32 8; printf '%b' "$one"
    le32 "$(wc -c < "$1")"; cat "$1"; printf '%b' "$2"
}
for seed in "$root"/fuzz/state_seeds/*.bin; do
    processor_state "$seed" '\x01\x00\x00\x00' > "$work/corpus/vst3_state/$(basename "$seed")"
done
processor_state "$root/fuzz/state_seeds/fresh.bin" '' > "$work/corpus/vst3_state/no_bypass.bin"

run_target wave_reader 65536
run_target preset_file 16384
run_target state 16384
run_target vst3_state 16384
run_target png_loader 65536
if [[ $status != 0 ]]; then
    echo "fuzz: FAILED (exit $status); inputs and artifacts kept in $work" >&2
    exit "$status"
fi
keep_work=0
echo "fuzz: no failure"
