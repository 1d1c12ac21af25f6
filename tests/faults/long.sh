#!/bin/sh
# The fault checks that take minutes, one after another; the quick ones run
# in CI through CTest (tests/faults/CMakeLists.txt).
#   1. SIGKILL during a stream of saves, 200 times
#   2. the whole native test suite built with ASan + UBSan (preset sanitize)
#   3. the dispatcher fuzzed for FUZZ_SECONDS (default 600)
#   4. the program's page under faults (ui_faults.test.mjs, real save dialog)
# Usage: tests/faults/long.sh [FUZZ_SECONDS]
set -eu
cd "$(dirname "$0")/../.."
scripts/deps.sh bench
scripts/build.sh >/dev/null
status=0
step() { echo "== $1"; shift; if "$@"; then echo "-- passed"; else echo "-- FAILED"; status=1; fi; }

step "SIGKILL during saves, 200 kills" \
  python3 tests/faults/kill_during_saves.py build/native/tools/invoke 200
sanitized() {
  cmake --preset sanitize >/dev/null && cmake --build --preset sanitize -j"$(nproc)" >/dev/null || return 1
  rc=0; ctest --preset sanitize -j"$(nproc)" >build/sanitize/ctest.log 2>&1 || rc=$?
  grep -E "tests passed|FAILED|Failed" build/sanitize/ctest.log | tail -5
  return "$rc"
}
step "native test suite under ASan + UBSan" sanitized
step "fuzzing invoke_handler" fuzz/run.sh "${1:-600}"
ui_faults() {
  [ -d tests/e2e/node_modules ] ||
    (cd tests/e2e && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  GSETTINGS_BACKEND=memory BW_PRIVATE_MOUNTS=1 unshare -m --propagation private \
    node --test tests/faults/ui_faults.test.mjs
}
step "the program's page under faults" ui_faults
exit "$status"
