#!/bin/sh
# The fault checks that take minutes, one after another; the quick ones run
# in CI through CTest (tests/faults/CMakeLists.txt).
#   1. SIGKILL during a stream of saves, 200 times
#   2. the whole native test suite built with ASan + UBSan (preset sanitize)
#   3. the end-to-end program tests against that sanitized program
#   4. every fuzz target for FUZZ_SECONDS each (default 240)
#   5. the program's page under faults (ui_faults.test.mjs, real save dialog)
# Usage: tests/faults/long.sh [FUZZ_SECONDS]
set -eu
cd "$(dirname "$0")/../.."
repo=$(pwd)
scripts/deps.sh bench
scripts/build.sh >/dev/null
status=0
step() { echo "== $1"; shift; if "$@"; then echo "-- passed"; else echo "-- FAILED"; status=1; fi; }

# What the sanitized program and tests run with; LD_PRELOAD (faketime)
# comes before the sanitizer runtime in some e2e runs.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$repo/tests/faults/lsan-gui.supp:print_suppressions=0

step "SIGKILL during saves, 200 kills" \
  python3 tests/faults/kill_during_saves.py build/native/tools/invoke 200
sanitized() {
  cmake --preset sanitize >/dev/null && cmake --build --preset sanitize -j"$(nproc)" >/dev/null || return 1
  rc=0; ctest --preset sanitize -j"$(nproc)" >build/sanitize/ctest.log 2>&1 || rc=$?
  grep -E "tests passed|FAILED|Failed" build/sanitize/ctest.log | tail -5
  return "$rc"
}
step "native test suite under ASan + UBSan" sanitized
# Slower under the sanitizers: fewer files at once, more time for the suite.
sanitized_e2e() {
  BW_E2E_PROGRAM=$repo/build/sanitize/native/app/brindlewick-invoice BW_E2E_JOBS=2 BW_E2E_FILE_TIMEOUT=900 \
    BW_E2E_TIMEOUT=2400 tests/e2e/run.sh >build/sanitize/e2e.log 2>&1 && rc=0 || rc=$?
  grep -E "^# (pass|fail)|^e2e:" build/sanitize/e2e.log
  return "$rc"
}
step "end-to-end program tests, sanitized program" sanitized_e2e
step "fuzzing every target" fuzz/run.sh "${1:-240}"
ui_faults() {
  [ -d tests/e2e/node_modules ] ||
    (cd tests/e2e && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  GSETTINGS_BACKEND=memory BW_PRIVATE_MOUNTS=1 unshare -m --propagation private \
    node --test tests/faults/ui_faults.test.mjs
}
step "the program's page under faults" ui_faults
exit "$status"
