#!/usr/bin/env bash
# A real host loads the bundle: Ardour's VST 3 scanner instantiates every
# class and prints what it found. It exits 0 even when loading fails, so its
# output is checked. Skipped (77) when Ardour is not installed.
set -uo pipefail
bundle="${1:?usage: ardour_scan.sh /abs/path/Kaltrop.vst3}"
if [ -n "${KALTROP_SCAN_SKIP:-}" ]; then
  echo "SKIP: $KALTROP_SCAN_SKIP"
  exit 77
fi
scanner_dir=/usr/lib/ardour7
scanner="$scanner_dir/ardour-vst3-scanner"
if [ ! -x "$scanner" ]; then
  echo "SKIP: $scanner not installed (Debian package ardour)"
  exit 77
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
output=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  LD_LIBRARY_PATH="$scanner_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  "$scanner" -f -v "$bundle" 2>&1)
status=$?
echo "$output"

fail() { echo "FAIL: $*"; exit 1; }
[ $status -eq 0 ] || fail "scanner exited with $status"
if grep -q '\[ERROR\]' <<<"$output"; then fail "scanner reported an error"; fi
grep -q 'Class count: 2' <<<"$output" || fail "the factory should list two classes"
grep -qF "Class: 0 'Kaltrop' 'Audio Module Class'" <<<"$output" || fail "processor class not listed first"
grep -qF 'Component Controller Class' <<<"$output" || fail "controller class not listed"
info=$(grep '<VST3Info' <<<"$output") || fail "no <VST3Info> line"
[ "$(grep -c '<VST3Info' <<<"$info")" -eq 1 ] || fail "expected exactly one audio class"
for expected in 'uid="394978E3002E42A29749B8895F5C8AA9"' 'name="Kaltrop"' 'vendor="Orlund"' 'category="Fx|Dynamics"' 'version="1.3.1"' \
                'n_inputs="2"' 'n_outputs="2"'; do
  grep -qF "$expected" <<<"$info" || fail "missing $expected"
done
echo "PASS"
