#!/usr/bin/env python3
"""Start-up of the program on a data folder it cannot use: it ends with
exit code 101 and the hook's message on standard error, and leaves the
file there as it was.

  startup_faults.py PROGRAM INVOKE
"""
import hashlib
import os
import subprocess
import sys

from harness import (Invoke, Xvfb, expect, mount_tmpfs, private_mounts, remount_readonly,
                     run_cases, scratch)

MOUNTS = private_mounts(required=False)
APP, TOOL = sys.argv[1], sys.argv[2]
PREFIX = "Failed to setup app: error encountered during setup hook: "
Xvfb()


def fingerprint(path):
    st = os.stat(path)
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest(), st.st_size, st.st_mtime_ns


def start_fails(data_home, reason, untouched):
    """Starts the program on data_home; it must fail with `reason` in its
    message and leave the file `untouched` as it was."""
    before = fingerprint(untouched)
    env = dict(os.environ, XDG_DATA_HOME=data_home)
    try:
        run = subprocess.run([APP], env=env, capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        raise AssertionError("the program kept running")
    expect(run.returncode == 101, f"exit code {run.returncode}, stderr: {run.stderr[-300:]}")
    expect(PREFIX in run.stderr and reason in run.stderr.split(PREFIX, 1)[1],
           f"message: {run.stderr[-300:]!r}")
    expect(fingerprint(untouched) == before, f"{untouched} was changed")


def data_folder(root):
    folder = os.path.join(root, "com.brindlewick.invoice")
    os.makedirs(folder, exist_ok=True)
    return folder, os.path.join(folder, "invoices.db")


def not_a_database():
    root = scratch()
    _, db = data_folder(root)
    with open(db, "wb") as f:
        f.write(b"Invoice #,Date\r\nINV-0001,2024-01-01\r\n" * 200)
    start_fails(root, "file is not a database", db)


def folder_cannot_be_created():
    root = scratch()
    blocker = os.path.join(root, "blocker")
    with open(blocker, "w") as f:
        f.write("a file where a folder should be\n")
    start_fails(os.path.join(blocker, "data"), "Not a directory", blocker)


def read_only_database():
    if not MOUNTS:
        print("      skipped: needs root and unshare for a read-only mount")
        return
    root = os.path.join(scratch(), "ro")
    mount_tmpfs(root, "4m")
    _, db = data_folder(root)
    peer = Invoke(TOOL, db)
    expect(peer.call("save_invoice", {"invoice": {"invoice_number": "INV-0001"}})[0], "setup save")
    peer.close()
    remount_readonly(root)
    start_fails(root, "readonly", db)


run_cases([("a file that is not a database", not_a_database),
           ("a data folder that cannot be created", folder_cannot_be_created),
           ("a database on a read-only file system", read_only_database)])
