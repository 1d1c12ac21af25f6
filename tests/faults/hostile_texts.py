#!/usr/bin/env python3
"""Stored texts written by other means: markup and script, a 1 MB note,
control characters, invalid UTF-8 and values of the wrong storage class.
Readable rows come back byte for byte; an unreadable one answers the
conversion error; the tool keeps answering; the export still matches.

  hostile_texts.py INVOKE CHECK_CSV
"""
import os
import sqlite3
import subprocess
import sys

from harness import Invoke, expect, invoice, run_cases, scratch

TOOL, CHECK_CSV = sys.argv[1], sys.argv[2]
HOSTILE = {
    "customer_name": '<img src=x onerror="window.pwned=1">Ann & "Lee"',
    "notes": "</textarea><script>alert(1)</script>\x00\x01\x07\x1b[31m\u2028\r\nend",
    "invoice_number": "INV-<b>1</b>'--",
    "items": '[{"description":"<svg onload=alert(1)>","qty":"1","price":"1e999"}]',
    "payment_link": "javascript:alert(document.cookie)",
}
BIG_NOTE = "Lorem ipsum dolor sit amet. " * 37450  # about 1 MB


def database():
    folder = scratch()
    db = os.path.join(folder, "invoices.db")
    peer = Invoke(TOOL, db)
    for fields in (HOSTILE, {"notes": BIG_NOTE}, {}):
        expect(peer.call("save_invoice", invoice(1, **fields))[0], "setup save failed")
    peer.close()
    return db, folder


def sql(db, statement):
    con = sqlite3.connect(db)
    with con:
        con.execute(statement)
    con.close()


def readable_rows_round_trip():
    db, _ = database()
    peer = Invoke(TOOL, db)
    for id_, fields in ((1, HOSTILE), (2, {"notes": BIG_NOTE})):
        ok, inv = peer.call("get_invoice", {"id": id_})
        expect(ok, f"get_invoice {id_}: {inv!r}"[:300])
        for key, want in fields.items():
            expect(inv[key] == want, f"invoice {id_} {key} came back changed")
    ok, rows = peer.call("list_invoices")
    expect(ok and rows[-1]["customer_name"] == HOSTILE["customer_name"], "list changed the name")
    peer.close()


def unreadable_rows_answer_errors():
    db, folder = database()
    # Invalid UTF-8 in a column the list does not show, then in one it shows;
    # a text where a number belongs.
    sql(db, "UPDATE invoices SET notes=CAST(X'4142FF43' AS TEXT) WHERE id=3")
    sql(db, "UPDATE invoices SET subtotal='abc' WHERE id=2")
    peer = Invoke(TOOL, db, save_as=os.path.join(folder, "out.csv"))
    for id_ in (2, 3):
        ok, value = peer.call("get_invoice", {"id": id_})
        expect(not ok and isinstance(value, str) and value, f"get_invoice {id_}: {ok} {value!r}"[:200])
    ok, rows = peer.call("list_invoices")
    expect(ok and len(rows) == 3, f"list with unreadable notes: {ok}")
    sql(db, "UPDATE invoices SET customer_name=CAST(X'C328' AS TEXT) WHERE id=1")
    ok, value = peer.call("list_invoices")
    expect(not ok and isinstance(value, str) and value, f"list with a bad name: {ok} {value!r}"[:200])
    ok, value = peer.call("export_csv")
    expect(ok, f"export with unreadable cells: {value!r}")
    check = subprocess.run([sys.executable, CHECK_CSV, db, value], capture_output=True, text=True)
    expect(check.returncode == 0, "export bytes: " + check.stderr)
    expect(peer.call("get_business")[0], "the tool stopped answering")
    peer.close()


run_cases([("markup, control characters and 1 MB notes round-trip", readable_rows_round_trip),
           ("unreadable rows answer errors, the rest goes on", unreadable_rows_answer_errors)])
