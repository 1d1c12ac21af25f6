#!/usr/bin/env python3
"""Start-up of the program on a data folder it cannot use: the hook's
message goes to standard error and into a dialog; once the user closes
it, the program ends with exit code 101 and has left the file there as it
was.

  startup_faults.py PROGRAM INVOKE
"""
import hashlib
import os
import subprocess
import sys
import tempfile

from harness import (Invoke, Xvfb, expect, mount_tmpfs, private_mounts, remount_readonly,
                     run_cases, scratch)
from x11 import dialogs, focus, press_until, primary_selection, wait_until, window_name

MOUNTS = private_mounts(required=False)
APP, TOOL = sys.argv[1], sys.argv[2]
PREFIX = "Failed to setup app: error encountered during setup hook: "
TITLE = "Brindlewick Invoice"
Xvfb()


def fingerprint(path):
    st = os.stat(path)
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest(), st.st_size, st.st_mtime_ns


def close_failure_dialog(app):
    """Waits for the program's dialog, selects its message from the keyboard
    and closes the dialog with Return, as a user would; returns the message."""
    def shown():
        if app.poll() is not None:
            raise AssertionError(f"the program ended ({app.returncode}) without a dialog")
        return dialogs()
    window = wait_until(shown, 60, "the failure dialog")[0]
    expect(window_name(window) == TITLE, f"dialog title {window_name(window)!r}")
    focus(window)
    # From the Close button back to the message, which selects it all.
    message = press_until("shift+Tab", primary_selection, 10, "the dialog's message to be selected")
    press_until("Return", lambda: app.poll() is not None or window not in dialogs(), 10,
                "the dialog to close")
    return message


def start_fails(data_home, reason, untouched):
    """Starts the program on data_home; it must fail with `reason` in its
    message, show that message until the user closes it, and leave the file
    `untouched` as it was."""
    before = fingerprint(untouched)
    env = dict(os.environ, XDG_DATA_HOME=data_home)
    with tempfile.TemporaryFile("w+") as err:
        app = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=err)
        try:
            shown = close_failure_dialog(app)
            code = app.wait(timeout=30)
        finally:
            app.kill()
            app.wait()
        err.seek(0)
        stderr = err.read()
    expect(code == 101, f"exit code {code}, stderr: {stderr[-300:]}")
    expect(PREFIX in stderr and reason in stderr.split(PREFIX, 1)[1],
           f"message: {stderr[-300:]!r}")
    expect(shown.startswith(PREFIX) and shown in stderr.splitlines(),
           f"the dialog said {shown!r}, standard error {stderr[-300:]!r}")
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


# Another process, as this one's own reads of the file would drop its locks.
HOLD_LOCK = """import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=0)
db.execute("BEGIN EXCLUSIVE")
print("held", flush=True)
sys.stdin.read()
"""


def database_locked():
    root = scratch()
    _, db = data_folder(root)
    peer = Invoke(TOOL, db)
    expect(peer.call("save_invoice", {"invoice": {"invoice_number": "INV-0001"}})[0], "setup save")
    peer.close()
    holder = subprocess.Popen([sys.executable, "-c", HOLD_LOCK, db], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    try:
        expect(holder.stdout.readline() == "held\n", "the lock was not taken")
        start_fails(root, "database is locked", db)  # held past the busy timeout
    finally:
        holder.stdin.close()
        holder.wait(timeout=30)


def no_display():
    """Nothing to show a dialog on: standard error alone, and no wait."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_DATA_HOME"] = scratch()
    run = subprocess.run([APP], env=env, capture_output=True, text=True, timeout=60)
    expect(run.returncode == 101, f"exit code {run.returncode}, stderr: {run.stderr[-300:]}")
    expect(run.stderr == "error while running the application: cannot open the display\n",
           f"message: {run.stderr[-300:]!r}")


run_cases([("a file that is not a database", not_a_database),
           ("a data folder that cannot be created", folder_cannot_be_created),
           ("a database on a read-only file system", read_only_database),
           ("a database that another process holds locked", database_locked),
           ("no display to show the failure on", no_display)])
