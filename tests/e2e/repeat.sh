#!/bin/sh
# Runs the whole end-to-end suite RUNS times in a row (default 5) with
# BW_E2E_JOBS=8 while SPINNERS CPU-bound processes (default 4) keep the
# machine busy, and stops at the first failing run: a verdict that holds
# under load is one that does not hang on timing.
# Usage: tests/e2e/repeat.sh [RUNS] [SPINNERS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-5}
spinners=${2:-4}
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done' EXIT INT TERM
i=0
while [ "$i" -lt "$spinners" ]; do
  sh -c 'while :; do :; done' &
  pids="$pids $!"
  i=$((i + 1))
done
n=1
while [ "$n" -le "$runs" ]; do
  echo "e2e repeat: run $n of $runs, $spinners spinners beside it"
  BW_E2E_JOBS=8 "$here/run.sh" || { echo "e2e repeat: run $n FAILED" >&2; exit 1; }
  n=$((n + 1))
done
echo "e2e repeat: $runs runs passed"
