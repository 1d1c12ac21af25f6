#!/bin/sh
# Runs the end-to-end tests of the real program: every tests/e2e/*.test.mjs and
# tests/faults/ui_faults.test.mjs, or the files named as arguments, with
# `node --test` under Xvfb. Each program run also gets a private X server
# (lib/display.mjs), so test files run side by side.
#
# BW_E2E_JOBS     test files at once (default 4)
# BW_E2E_TIMEOUT  seconds for the whole suite before it is killed (default 1200)
# BW_E2E_FILE_TIMEOUT  seconds for one test file (default 420)
# BW_E2E_KEEP=1   keep each run's temporary folders (printed on failure)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

files=""
for f in "$@"; do files="$files $(realpath "$f")"; done
cd "$here"
# By default also the page's fault cases (tests/faults/long.sh runs their slow one).
[ -n "$files" ] || files="$(ls ./*.test.mjs 2>/dev/null || true) $(realpath ../faults/ui_faults.test.mjs)"
if [ -z "$files" ]; then echo "e2e: no test files"; exit 0; fi

program=${BW_E2E_PROGRAM:-$repo/build/native/app/brindlewick-invoice}
if [ ! -x "$program" ]; then
  echo "e2e: $program is missing (scripts/build.sh builds it)" >&2
  exit 1
fi
for tool in node npm xvfb-run Xvfb xauth WebKitWebDriver xdotool xwininfo xprop import python3 faketime; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool not found (scripts/deps.sh test installs it)" >&2; exit 1; }
done

# npm ci only when the installed packages are missing or older than the lock file.
if [ ! -f node_modules/.package-lock.json ] ||
   [ -n "$(find package-lock.json -newer node_modules/.package-lock.json)" ]; then
  echo "e2e: installing node packages (npm ci)"
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
fi

# Failure screenshots of an earlier run would only mislead.
rm -f "$repo"/build/e2e-shots/*-failure.png

export GSETTINGS_BACKEND=memory
limit=${BW_E2E_TIMEOUT:-1200}
start=$(date +%s)
# timeout makes itself a process group leader, so $pid names the group of
# every process the suite starts; whatever is left of it afterwards is ours.
# shellcheck disable=SC2086
timeout -k 10 "$limit" xvfb-run -a -s "-screen 0 1280x900x24" \
  node --test --test-concurrency="${BW_E2E_JOBS:-4}" --test-timeout="$(( ${BW_E2E_FILE_TIMEOUT:-420} * 1000 ))" --test-force-exit \
  $files &
pid=$!
trap 'kill -TERM "-$pid" 2>/dev/null; exit 130' INT TERM HUP
rc=0
leftover=0
wait "$pid" || rc=$?
trap - INT TERM HUP

# Give helper processes a moment to follow their parents out.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  kill -0 "-$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "-$pid" 2>/dev/null; then
  echo "e2e: FAILED: processes were left running after the suite (now killed):" >&2
  for proc in /proc/[0-9]*; do
    read -r stat 2>/dev/null <"$proc/stat" || continue
    # shellcheck disable=SC2086
    set -- ${stat##*) }  # state, parent, process group, ...
    [ "$3" = "$pid" ] && echo "  ${proc#/proc/}: $(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)" >&2
  done
  kill -KILL "-$pid" 2>/dev/null || true
  leftover=1
fi

took=$(( $(date +%s) - start ))
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
  echo "e2e: FAILED: the suite did not finish within ${limit} s and was killed" >&2
elif [ "$rc" -ne 0 ]; then
  echo "e2e: FAILED (exit code $rc, ${took} s); the failing tests are listed above" >&2
elif [ "$leftover" -ne 0 ]; then
  rc=1
  echo "e2e: FAILED: the tests passed but left processes running (${took} s)" >&2
else
  echo "e2e: all end-to-end tests passed (${took} s)"
fi
exit "$rc"
