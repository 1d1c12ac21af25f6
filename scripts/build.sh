#!/bin/sh
# Configures and builds into build/ (or $BW_BUILD_DIR).
set -eu
cd "$(dirname "$0")/.."
dir=${BW_BUILD_DIR:-build}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
