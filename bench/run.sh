#!/bin/sh
# Runs every benchmark side by side with its reference on the same seeded
# data and prints a table of ratios (ours / reference, medians) and absolute
# times. Work files go to bench/out/ (ignored by git).
# Usage: bench/run.sh [quick]   (quick: fewer runs, for trying the script)
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh bench
scripts/build.sh >/dev/null

out=$PWD/bench/out
mkdir -p "$out"
results=$out/results.tsv
: >"$results"
runs=10; slow_runs=3
[ "${1:-}" = quick ] && runs=3 && slow_runs=1
invoke=build/native/tools/invoke
app=build/native/app/brindlewick-invoice
ref=build/bench/bench_ref_window
marker=$PWD/build/bench/libbench_answer_marker.so
list_sql="SELECT id,invoice_number,customer_name,invoice_date,due_date,total,status,currency,paid_date FROM invoices ORDER BY id DESC;"
csv_sql="SELECT invoice_number AS \"Invoice #\",invoice_date AS \"Date\",due_date AS \"Due Date\",status AS \"Status\",customer_name AS \"Customer\",customer_email AS \"Email\",customer_phone AS \"Phone\",currency AS \"Currency\",subtotal AS \"Subtotal\",discount_value AS \"Discount\",tax AS \"Tax %\",total AS \"Total\",paid_date AS \"Paid Date\",notes AS \"Notes\" FROM invoices ORDER BY id DESC;"

# row NAME OURS_S REF_S TARGET NOTE: one line of the final table.
row() { printf '%s\t%s\t%s\t%s\t%s\n' "$@" >>"$results"; }

# median FILE INDEX: the median time in seconds of command INDEX of a
# hyperfine JSON export.
median() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"; }

# pair NAME TARGET RUNS OURS REF [PREPARE]: times both commands in
# alternation on the same data and adds their medians to the table.
pair() {
  python3 bench/interleave.py "$3" "$out/$1.json" "${6:-}" "$4" "$5"
  row "$1" "$(median "$out/$1.json" 0)" "$(median "$out/$1.json" 1)" "$2" ""
}

# A database of N invoices, created by the service and filled by the
# generator; kept between runs since the seed fixes its content.
make_db() {
  db=$out/db$1.sqlite
  if [ ! -f "$db" ] || [ "$(sqlite3 "$db" 'SELECT count(*) FROM invoices')" != "$1" ]; then
    rm -f "$db"
    echo 'get_business {}' | "$invoke" --db "$db" >/dev/null
    python3 tests/data/gen_data.py db "$db" "$1"
  fi
}

echo "preparing data" >&2
make_db 1
make_db 10000
make_db 100000
make_db 200000
printf 'list_invoices {}\n' >"$out/list.in"
printf 'export_csv {}\n' >"$out/export.in"
printf '.mode json\n%s\n' "$list_sql" >"$out/list_ref.sql"
printf '.headers on\n.mode csv\n.output %s\n%s\n' "$out/ref.csv" "$csv_sql" >"$out/export_ref.sql"
python3 tests/data/gen_data.py calls 5000 >"$out/calls5000.in"
python3 tests/data/gen_data.py sql 5000 >"$out/sql5000.sql"
rm -f "$out/empty.sqlite" && echo 'get_business {}' | "$invoke" --db "$out/empty.sqlite" >/dev/null

echo "service benchmarks" >&2
for n in 10000 100000 200000; do
  pair "list_invoices_$n" 1.0 "$runs" \
    "$invoke --db $out/db$n.sqlite <$out/list.in" \
    "sqlite3 $out/db$n.sqlite <$out/list_ref.sql"
done

pair export_csv_100000 1.0 "$runs" \
  "$invoke --db $out/db100000.sqlite --save-as $out/ours.csv <$out/export.in" \
  "sqlite3 $out/db100000.sqlite <$out/export_ref.sql"
bytes=$(python3 tests/data/check_csv.py "$out/db100000.sqlite" "$out/ours.csv") || bytes="MISMATCH"
sed -i '$ s/\t$/\tfile checked: '"$bytes"' bytes/' "$results"

pair save_invoice_5000 1.1 "$slow_runs" \
  "$invoke --db $out/save.sqlite <$out/calls5000.in" \
  "sqlite3 $out/save.sqlite <$out/sql5000.sql" \
  "cp $out/empty.sqlite $out/save.sqlite"
"$invoke" --db "$out/save.sqlite" <"$out/calls5000.in" >"$out/save.answers" 2>&1 || true
saved=$(grep -c '^ok ' "$out/save.answers" || true)
sed -i '$ s/\t$/\t'"$saved"' of 5000 answered ok, one commit each/' "$results"

# A 2.8 MB logo, as the page sends it, and an invoice carrying one in its notes.
python3 - "$out" <<'PY'
import base64, json, random, sys
out = sys.argv[1]
url = "data:image/png;base64," + base64.b64encode(random.Random(7).randbytes(2_100_000)).decode()
open(f"{out}/logo.in", "w").write("save_logo " + json.dumps({"logo": url}) + "\nget_business {}\n")
inv = {"id": 0, "invoice_number": "INV-0001", "customer_name": "Big Notes", "notes": url}
open(f"{out}/big_save.in", "w").write("save_invoice " + json.dumps({"invoice": inv}) + "\n")
open(f"{out}/big_get.in", "w").write('get_invoice {"id":1}\n')
PY
cp "$out/empty.sqlite" "$out/big.sqlite"
"$invoke" --db "$out/big.sqlite" <"$out/big_save.in" >/dev/null
printf 'get_business {}\n' >"$out/base.in"
for case in "save_logo+get_business:logo.in:empty" "get_invoice:big_get.in:big" \
    "get_business, no logo:base.in:empty"; do
  label=${case%%:*} rest=${case#*:}; input=${rest%%:*}; db=${rest#*:}
  cp "$out/$db.sqlite" "$out/scratch.sqlite"
  hyperfine -N --style none --runs "$runs" --warmup 1 --export-json "$out/one.json" \
    --prepare "cp $out/$db.sqlite $out/scratch.sqlite" \
    "sh -c '$invoke --db $out/scratch.sqlite <$out/$input >/dev/null'" >/dev/null
  peak=$(python3 bench/peak_rss.py "$out/$input" "$invoke" --db "$out/scratch.sqlite")
  row "$label" "$(median "$out/one.json" 0)" "" "" "peak RSS of invoke ${peak} MiB"
done

if [ -x "$app" ] && [ -x "$ref" ]; then
  echo "program benchmarks (Xvfb)" >&2
  rm -f "$out/display"
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$out/display" 2>/dev/null &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  while [ ! -s "$out/display" ]; do sleep 0.1; done
  export DISPLAY=":$(cat "$out/display")" GSETTINGS_BACKEND=memory
  for n in empty 1 10000 200000; do
    db=$out/db$n.sqlite; [ "$n" = empty ] && db=$out/empty.sqlite
    mkdir -p "$out/xdg-$n/com.brindlewick.invoice"
    cp "$db" "$out/xdg-$n/com.brindlewick.invoice/invoices.db"
  done
  # Cold start: to the fifth answer of the page's start (the program) and to
  # the one answer of the reference page.
  for n in empty 10000; do
    pair "cold_start_$n" 1.3 "$runs" \
      "env XDG_DATA_HOME=$out/xdg-$n LD_PRELOAD=$marker BW_MARK_AFTER=5 BW_MARK_EXIT=1 $app" \
      "env LD_PRELOAD=$marker BW_MARK_AFTER=1 BW_MARK_EXIT=1 $ref"
  done
  # Start to the list drawn: the page asks for the customers (its third
  # call) once the list is drawn; against the start with one invoice.
  for n in 10000 200000; do
    target=1.1; [ "$n" = 200000 ] && target=1.6
    pair "start_list_${n}_vs_1" "$target" "$runs" \
      "env XDG_DATA_HOME=$out/xdg-$n LD_PRELOAD=$marker BW_MARK_AFTER=3 BW_MARK_EXIT=1 $app" \
      "env XDG_DATA_HOME=$out/xdg-1 LD_PRELOAD=$marker BW_MARK_AFTER=3 BW_MARK_EXIT=1 $app"
  done
  # Idle memory: started, answered, then left alone for 3 s.
  idle_rss() {
    rm -f "$out/mark"
    env "$@" LD_PRELOAD="$marker" BW_MARK_FILE="$out/mark" &
    pid=$!
    i=0; while [ ! -s "$out/mark" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
    sleep 3
    python3 bench/tree_rss.py "$pid"
    kill "$pid"; wait "$pid" 2>/dev/null || true
  }
  ours=$(idle_rss XDG_DATA_HOME="$out/xdg-10000" BW_MARK_AFTER=5 "$app")
  theirs=$(idle_rss BW_MARK_AFTER=1 "$ref")
  row idle_rss_10000_MiB "${ours% *}" "${theirs% *}" 1.5 "processes: ${ours#* } vs ${theirs#* }"
  # At 200,000 invoices against 10,000 plus the list's own answer.
  big=$(idle_rss XDG_DATA_HOME="$out/xdg-200000" BW_MARK_AFTER=5 "$app")
  list_mib=$("$invoke" --db "$out/db200000.sqlite" <"$out/list.in" | wc -c | awk '{print $1 / 1048576}')
  row idle_rss_200000_MiB "${big% *}" "$(echo "${ours% *} $list_mib" | awk '{print $1 + $2}')" 1.5 \
    "vs idle at 10,000 (${ours% *} MiB) plus the list answer (${list_mib} MiB)"
else
  row cold_start "" "" 1.3 "skipped: $app or $ref not built"
fi

if [ -x "$app" ] && [ -d tests/e2e/node_modules ]; then
  echo "in-page benchmarks (WebDriver)" >&2
  for n in 10000 200000; do
    note=""; [ "$n" = 200000 ] && note=note
    GSETTINGS_BACKEND=memory BW_E2E_PROGRAM=$PWD/$app \
      node bench/page_bench.mjs "$out/db$n.sqlite" $note | tail -1 >"$out/page$n.json"
    hyperfine -N --style none --runs "$runs" --warmup 1 --export-json "$out/tool$n.json" \
      "sh -c '$invoke --db $out/db$n.sqlite <$out/list.in >/dev/null'" >/dev/null
    python3 - "$out/page$n.json" "$n" "$(median "$out/tool$n.json" 0)" >>"$results" <<'PY'
import json, sys
p, n, tool = json.load(open(sys.argv[1])), int(sys.argv[2]), sys.argv[3]
gap_target = 0.05 if n == 10000 else 0.25
few = p['keystroke_under_100_rows_ms']
few = f"up to 100 rows drawn: {few:.0f} ms; " if few is not None else ""
print(f"search_keystroke_{n}\t{p['keystroke_ms'] / 1000}\t\t\t"
      f"median of {p['keystrokes']}; 16 ms budget; {few}"
      f"all {p['listed']} rows: {p['keystroke_max_rows_ms']:.0f} ms")
print(f"save_frame_gap_{n}\t{p['save_gap_ms'] / 1000}\t\t\tlongest gap between frames around one Save "
      f"and its reload, median of 3; budget {gap_target * 1000:.0f} ms")
print(f"bridge_list_invoices_{n}\t{p['bridge_list_ms'] / 1000}\t{tool}\t2.0\t"
      f"DB.listInvoices() in the page, median of 5, vs the whole invoke process")
if n == 10000:
    print(f"calc_totals_200_lines\t{p['calc_totals_200_lines_ms'] / 1000}\t\t\tmedian of 50")
if p.get('note_open_ms') is not None:
    print(f"open_1MB_note\t{p['note_open_ms'] / 1000}\t\t\tloadInvoice to the form laid out, median of 3; "
          f"one typed letter: {p['note_edit_ms']:.0f} ms")
PY
  done
else
  row search_keystroke "" "" "" "skipped: $app not built or tests/e2e/node_modules missing"
fi

python3 - "$results" <<'PY'
import sys
print(f"{'benchmark':34} {'ours':>10} {'reference':>10} {'ratio':>7} {'target':>7}  note")
for line in open(sys.argv[1]):
    name, ours, ref, target, note = line.rstrip("\n").split("\t")
    unit = "MiB" if name.endswith("MiB") else "s"
    show = lambda v: "" if not v else (f"{float(v):.1f}" if unit == "MiB" else f"{float(v)*1000:.1f} ms")
    ratio = f"{float(ours)/float(ref):.2f}" if ours and ref else ""
    flag = ""
    if ratio and target:
        flag = " ok" if float(ratio) <= float(target) else " OVER"
    print(f"{name:34} {show(ours):>10} {show(ref):>10} {ratio:>7} {target:>7}{flag:5} {note}")
PY
