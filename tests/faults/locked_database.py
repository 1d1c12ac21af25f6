#!/usr/bin/env python3
"""Another process holding the database: commands wait out the busy
timeout, answer "database is locked", and work again once it is released;
two copies on one database both keep working.

  locked_database.py INVOKE
"""
import os
import sqlite3
import sys
import time

from harness import Invoke, expect, invoice, run_cases, scratch

TOOL = sys.argv[1]


def fresh_db():
    db = os.path.join(scratch(), "invoices.db")
    peer = Invoke(TOOL, db)
    expect(peer.call("save_invoice", invoice(1))[0], "first save failed")
    peer.close()
    return db


def locked_then_released():
    db = fresh_db()
    peer = Invoke(TOOL, db)
    expect(peer.call("get_business")[0], "get_business before the lock failed")
    holder = sqlite3.connect(db, isolation_level=None, timeout=0)
    holder.execute("BEGIN EXCLUSIVE")
    started = time.monotonic()
    ok, value = peer.call("save_invoice", invoice(2))
    waited = time.monotonic() - started
    expect(not ok and value == "database is locked", f"answer while locked: {ok} {value!r}")
    # The busy timeout is 5 s; the bounds only tell waiting from not waiting.
    expect(4.0 <= waited <= 20.0, f"answered after {waited:.1f} s")
    holder.execute("COMMIT")
    holder.close()
    ok, value = peer.call("save_invoice", invoice(3))
    expect(ok, f"save after release: {value!r}")
    ok, rows = peer.call("list_invoices")
    expect(ok and [r["invoice_number"] for r in rows] == ["INV-0003", "INV-0001"],
           f"list after release: {rows!r}")
    peer.close()


def two_copies():
    db = fresh_db()
    a, b = Invoke(TOOL, db), Invoke(TOOL, db)
    for n in range(10, 70):
        peer = a if n % 2 else b
        ok, value = peer.call("save_invoice", invoice(n))
        expect(ok, f"save {n} by copy {'a' if n % 2 else 'b'}: {value!r}")
    for name, peer in (("a", a), ("b", b)):
        ok, rows = peer.call("list_invoices")
        expect(ok and len(rows) == 61, f"copy {name} sees {len(rows) if ok else rows}")
        peer.close()


run_cases([("locked for a write, then released", locked_then_released),
           ("two copies on one database", two_copies)])
