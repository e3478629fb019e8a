#!/usr/bin/env bash
# Installs every Debian package the project needs, builds the Release tree
# and installs the plug-in bundle into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
$sudo_cmd apt-get update -qq
grep -v '^\s*#' scripts/debian-packages.txt | xargs $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends

jobs=$(nproc)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$jobs"
cmake --build build/release --target install_vst3
