#!/usr/bin/env python3
"""CSV export onto a full file system and into a read-only folder: the
answer is an error and a file already there keeps its bytes.

  export_faults.py INVOKE GEN_DATA
"""
import os
import subprocess
import sys

from harness import (Invoke, expect, mount_tmpfs, private_mounts, remount_readonly,
                     run_cases, scratch)

private_mounts()
TOOL, GEN = sys.argv[1], sys.argv[2]
ROOT = scratch()
DB = os.path.join(ROOT, "invoices.db")
OLD = b"Invoice #,Date\r\nINV-0001,2024-01-01\r\n"
subprocess.run([sys.executable, GEN, "db", DB, "2000"], check=True)


def export_over_existing(folder):
    """Exports onto folder/invoices.csv, which holds OLD; returns the answer."""
    target = os.path.join(folder, "invoices.csv")
    peer = Invoke(TOOL, DB, save_as=target)
    answer = peer.call("export_csv")
    peer.close()
    return answer, target


def check_unchanged(answer, target, listing):
    ok, value = answer
    expect(not ok and isinstance(value, str) and value,
           f"export answered {ok} {value!r}, want an error text")
    with open(target, "rb") as f:
        expect(f.read() == OLD, "the existing file was changed")
    expect(sorted(os.listdir(os.path.dirname(target))) == listing,
           f"folder now holds {sorted(os.listdir(os.path.dirname(target)))}")


def full_file_system():
    folder = os.path.join(ROOT, "full")
    mount_tmpfs(folder, "256k")
    with open(os.path.join(folder, "invoices.csv"), "wb") as f:
        f.write(OLD)
    try:
        with open(os.path.join(folder, "filler"), "wb") as f:
            while True:
                f.write(b"\0" * 4096)
                f.flush()
    except OSError:
        pass
    answer, target = export_over_existing(folder)
    check_unchanged(answer, target, ["filler", "invoices.csv"])


def read_only_folder():
    folder = os.path.join(ROOT, "ro")
    mount_tmpfs(folder, "1m")
    with open(os.path.join(folder, "invoices.csv"), "wb") as f:
        f.write(OLD)
    remount_readonly(folder)
    answer, target = export_over_existing(folder)
    check_unchanged(answer, target, ["invoices.csv"])


run_cases([("export onto a full file system", full_file_system),
           ("export into a read-only folder", read_only_folder)])
