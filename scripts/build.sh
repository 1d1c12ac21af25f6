#!/bin/sh
# Configures and builds into build/ with the default preset of
# CMakePresets.json; extra arguments go to the configure step.
set -eu
cd "$(dirname "$0")/.."
cmake --preset default "$@" >/dev/null
cmake --build --preset default -j"$(nproc)"
