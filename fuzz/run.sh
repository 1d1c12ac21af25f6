#!/bin/sh
# Builds the fuzz target (clang, ASan + UBSan) and runs it for SECONDS
# (default 600) from the seed corpus. Prints the executions and the outcome;
# the full log is build/fuzzing/fuzz.log. Exit code 0 only for a clean run.
# Usage: fuzz/run.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
scripts/deps.sh bench
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
out=build/fuzzing
rm -rf "$out/corpus" && mkdir -p "$out/corpus" "$out/crashes"
# One seed file per line of seeds.jsonl: the name, a line feed, the arguments.
python3 - "$out/corpus" <<'PY'
import json, sys, os
for n, line in enumerate(open("fuzz/seeds.jsonl", encoding="utf-8")):
    command, args = json.loads(line)
    with open(os.path.join(sys.argv[1], "seed-%02d" % n), "w", encoding="utf-8") as f:
        f.write(command + "\n" + args)
PY
set +e
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$out/fuzz/invoke_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -dict=fuzz/invoke.dict -max_len=8192 -artifact_prefix="$out/crashes/" \
  "$out/corpus" >"$out/fuzz.log" 2>&1
rc=$?
set -e
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz.log")
echo "invoke_fuzz: ${seconds} s, ${execs:-?} executions, exit code $rc"
[ "$rc" -eq 0 ] || { tail -40 "$out/fuzz.log"; echo "artifacts in $out/crashes" >&2; }
exit "$rc"
