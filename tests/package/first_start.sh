#!/bin/sh
# Starts the program unpacked under ROOT, on the empty data folder DATA, on
# the display it is given: the program must create its database and show
# one window whose class names the desktop entry.
#
#   first_start.sh ROOT DATA
set -eu
root=$1 data=$2
id=com.brindlewick.invoice
XDG_DATA_HOME=$data GSETTINGS_BACKEND=memory "$root/usr/bin/brindlewick-invoice" \
  2>"$data/stderr" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
fail() { echo "first start: $*" >&2; sed 's/^/  stderr: /' "$data/stderr" >&2; exit 1; }

db=$data/$id/invoices.db
tries=0
until [ -f "$db" ] && python3 -c "
import sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute('SELECT count(*) FROM business').fetchone()[0]
sys.exit(rows != 1)" "$db" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its database was made"
  tries=$((tries + 1))
  [ "$tries" -lt 300 ] || fail "no database with its business row in $db after 60 s"
  sleep 0.2
done

window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) ||
  fail "no window shown"
class=$(xprop -id "$window" WM_CLASS)
[ "$class" = "WM_CLASS(STRING) = \"$id\", \"$id\"" ] || fail "window class: $class"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
