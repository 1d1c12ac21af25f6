#!/bin/sh
# Builds the fuzz targets (clang, ASan + UBSan) and runs each for SECONDS
# (default 600) from its seeds (NAME_seeds.jsonl: one JSON string per line,
# each a whole input) and its dictionary (NAME.dict) when there is one.
# Prints each target's executions and outcome; the logs are
# build/fuzzing/NAME.log. Exit code 0 only when every run is clean.
# Usage: fuzz/run.sh [SECONDS] [NAME...]   (NAME: invoke bridge route asset)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
names=${*:-invoke bridge route asset}
scripts/deps.sh bench
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
out=build/fuzzing
status=0
for name in $names; do
  corpus=$out/corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus" "$out/crashes"
  python3 - "fuzz/${name}_seeds.jsonl" "$corpus" <<'PY'
import json, os, sys
for n, line in enumerate(open(sys.argv[1], encoding="utf-8")):
    with open(os.path.join(sys.argv[2], "seed-%02d" % n), "wb") as f:
        f.write(json.loads(line).encode("utf-8", "surrogatepass"))
PY
  dict=""
  [ -f "fuzz/$name.dict" ] && dict="-dict=fuzz/$name.dict"
  set +e
  # shellcheck disable=SC2086
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/fuzz/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 $dict \
    -max_len=8192 -artifact_prefix="$out/crashes/$name-" "$corpus" >"$out/$name.log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log")
  echo "${name}_fuzz: ${seconds} s, ${execs:-?} executions, exit code $rc"
  if [ "$rc" -ne 0 ]; then
    tail -40 "$out/$name.log"
    echo "artifacts in $out/crashes" >&2
    status=1
  fi
done
exit "$status"
