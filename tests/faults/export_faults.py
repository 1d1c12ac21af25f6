#!/usr/bin/env python3
"""CSV export onto a full file system and into a read-only folder: the
answer is an error and a file already there keeps its bytes. Run by the
user nobody, the export writes where a direct write may, with the same
bytes, and keeps the file's inode and owner where it can't replace it.

  export_faults.py INVOKE GEN_DATA
"""
import os
import pwd
import shutil
import signal
import stat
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


NOBODY = pwd.getpwnam("nobody")
AS_NOBODY = ["setpriv", f"--reuid={NOBODY.pw_uid}", f"--regid={NOBODY.pw_gid}",
             "--clear-groups"]


def nobody_db():
    """A copy of the database in a folder of nobody's own."""
    folder = os.path.join(ROOT, "nobody")
    if not os.path.isdir(folder):
        os.makedirs(folder)
        shutil.copy(DB, folder)
        for path in (folder, os.path.join(folder, "invoices.db")):
            os.chown(path, NOBODY.pw_uid, NOBODY.pw_gid)
    return os.path.join(folder, "invoices.db")


def export_as_nobody(target):
    peer = Invoke(TOOL, nobody_db(), save_as=target, prefix=AS_NOBODY)
    signal.alarm(30)  # a blocked open fails the case instead of the run
    try:
        return peer.call("export_csv")
    finally:
        signal.alarm(0)
        peer.close()


def expected_bytes():
    target = os.path.join(ROOT, "reference.csv")
    peer = Invoke(TOOL, DB, save_as=target)
    expect(peer.call("export_csv") == (True, target), "the reference export failed")
    peer.close()
    with open(target, "rb") as f:
        return f.read()


def folder_with_old(name, mode, owner):
    folder = os.path.join(ROOT, name)
    os.makedirs(folder)
    os.chmod(folder, mode)
    target = os.path.join(folder, "invoices.csv")
    with open(target, "wb") as f:
        f.write(OLD)
    os.chmod(target, 0o666)
    os.chown(target, owner, owner)
    return target


def written_in_place(name, folder_mode, owner):
    target = folder_with_old(name, folder_mode, owner)
    before = os.stat(target)
    answer = export_as_nobody(target)
    expect(answer == (True, target), f"export answered {answer}")
    after = os.stat(target)
    expect((after.st_ino, after.st_uid) == (before.st_ino, before.st_uid),
           "the file was replaced by another")
    with open(target, "rb") as f:
        expect(f.read() == EXPECTED, "the file does not hold the export")
    expect(os.listdir(os.path.dirname(target)) == ["invoices.csv"],
           f"folder now holds {os.listdir(os.path.dirname(target))}")


def folder_closed_to_new_files():
    written_in_place("closed", 0o755, NOBODY.pw_uid)


def sticky_folder():
    written_in_place("sticky", 0o1777, 0)


def long_name():
    folder = os.path.join(ROOT, "long")
    os.makedirs(folder)
    os.chown(folder, NOBODY.pw_uid, NOBODY.pw_gid)
    target = os.path.join(folder, "n" * 246 + ".csv")
    expect(export_as_nobody(target) == (True, target), "the export failed")
    with open(target, "rb") as f:
        expect(f.read() == EXPECTED, "the file does not hold the export")


def fifo_without_reader():
    target = os.path.join(ROOT, "fifo.csv")
    os.mkfifo(target)
    os.chmod(target, 0o666)
    ok, value = export_as_nobody(target)
    expect(not ok and value == "No such device or address", f"export answered {ok} {value!r}")
    expect(stat.S_ISFIFO(os.lstat(target).st_mode), "the FIFO was replaced")


def alarm(signum, frame):
    raise TimeoutError("the export did not answer")


signal.signal(signal.SIGALRM, alarm)
os.chmod(ROOT, 0o755)  # nobody may pass through
EXPECTED = expected_bytes()
run_cases([("export onto a full file system", full_file_system),
           ("export into a read-only folder", read_only_folder),
           ("a writable file in a folder closed to new files", folder_closed_to_new_files),
           ("someone else's writable file in a sticky folder", sticky_folder),
           ("a file name of 250 bytes", long_name),
           ("a FIFO without a reader", fifo_without_reader)])
