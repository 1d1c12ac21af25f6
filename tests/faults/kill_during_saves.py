#!/usr/bin/env python3
"""SIGKILL in the middle of a stream of saves: the database stays sound and
every save answered before the kill is stored as sent.

  kill_during_saves.py INVOKE [ROUNDS]
"""
import os
import random
import signal
import sqlite3
import sys
import threading

from harness import Invoke, expect, invoice, run_cases, scratch

TOOL = sys.argv[1]
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 6


def one_round(db, rng, first):
    """Streams saves ahead of the answers and kills the tool after a random
    number of answers, so a save is in flight. Returns {id: number} of the
    answered saves and the numbers sent."""
    peer = Invoke(TOOL, db)
    stop_after = rng.randrange(20, 150)
    sent, answered = [], {}

    def feed():
        try:
            for n in range(first, first + 400):
                sent.append(f"INV-{n:04d}")
                peer.send("save_invoice", invoice(n, notes="x" * rng.randrange(0, 4000)))
        except (BrokenPipeError, ValueError):
            pass

    writer = threading.Thread(target=feed)
    writer.start()
    for k in range(stop_after):
        ok, value = peer.answer()
        expect(ok, f"save answered an error: {value}")
        answered[value] = f"INV-{first + k:04d}"
    os.kill(peer.proc.pid, signal.SIGKILL)
    peer.proc.wait()
    writer.join()
    return answered, len(sent)


def stream_and_kill():
    db = os.path.join(scratch(), "invoices.db")
    rng = random.Random(1)
    answered, first = {}, 1
    for _ in range(ROUNDS):
        got, sent = one_round(db, rng, first)
        answered.update(got)
        first += sent
        con = sqlite3.connect(db)
        check = con.execute("PRAGMA integrity_check").fetchall()
        expect(check == [("ok",)], f"integrity_check: {check}")
        rows = dict(con.execute("SELECT id, invoice_number FROM invoices"))
        con.close()
        lost = {i: n for i, n in answered.items() if rows.get(i) != n}
        expect(not lost, f"answered saves missing or changed: {sorted(lost.items())[:5]}")
    print(f"      {ROUNDS} kills, {len(answered)} answered saves all present")


run_cases([("SIGKILL during a stream of saves", stream_and_kill)])
