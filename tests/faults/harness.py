"""Shared pieces of the fault tests: the invoke tool as a line-protocol
peer, scratch folders, private mounts, and the case runner."""
import atexit
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


class Invoke:
    """One running `invoke --db PATH` process; call() sends one command and
    returns (ok, value) with the answer decoded from JSON."""

    def __init__(self, tool, db, save_as=None, prefix=()):
        cmd = list(prefix) + [tool, "--db", db]
        if save_as:
            cmd += ["--save-as", save_as]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, encoding="utf-8",
                                     errors="surrogateescape")

    def send(self, command, args):
        self.proc.stdin.write(f"{command} {json.dumps(args, ensure_ascii=False)}\n")
        self.proc.stdin.flush()

    def answer(self):
        line = self.proc.stdout.readline()
        if not line:
            raise AssertionError("invoke ended: " + self.proc.stderr.read())
        status, _, body = line.rstrip("\n").partition(" ")
        if status not in ("ok", "err"):
            raise AssertionError("not an answer line: " + line)
        return status == "ok", json.loads(body)

    def call(self, command, args=None):
        self.send(command, {} if args is None else args)
        return self.answer()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def invoice(n, **fields):
    """A small invoice as the page sends it."""
    inv = {"id": 0, "invoice_number": f"INV-{n:04d}", "customer_name": f"Customer {n % 7}",
           "invoice_date": "2024-05-01", "due_date": "2024-05-31",
           "items": '[{"description":"Work","qty":"1","price":"10"}]',
           "subtotal": 10.0, "tax": 0.0, "total": 10.0, "status": "sent", "currency": "USD"}
    inv.update(fields)
    return {"invoice": inv}


def scratch():
    """A fresh folder on the real file system, removed at exit."""
    path = tempfile.mkdtemp(prefix="bw-faults-")
    atexit.register(shutil.rmtree, path, True)
    return path


def can_mount():
    """Private mount namespaces need root and unshare(1)."""
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return False
    return subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode == 0


def private_mounts(required=True):
    """Re-runs this test in a mount namespace of its own, so that no mount
    it makes outlives it. Where that is not possible, exits with SKIP, or
    returns False when the mounts are not `required`."""
    if os.environ.get("BW_PRIVATE_MOUNTS") == "1":
        return True
    if not can_mount():
        if not required:
            return False
        print("skipped: needs root and unshare for private mounts")
        sys.exit(SKIP)
    os.environ["BW_PRIVATE_MOUNTS"] = "1"
    os.execvp("unshare", ["unshare", "-m", "--propagation", "private",
                          sys.executable] + sys.argv)


class Xvfb:
    """A private X server for the test's lifetime; sets DISPLAY."""

    def __init__(self):
        if not shutil.which("Xvfb"):
            print("skipped: needs Xvfb")
            sys.exit(SKIP)
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "1280x900x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            os.environ["DISPLAY"] = ":" + f.readline().strip()
        os.environ.setdefault("GSETTINGS_BACKEND", "memory")
        atexit.register(self.proc.kill)


def mount_tmpfs(path, size):
    os.makedirs(path, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path], check=True)


def remount_readonly(path):
    subprocess.run(["mount", "-o", "remount,ro", path], check=True)


def run_cases(cases):
    """Runs each (name, function) and exits 1 if any failed, else 0."""
    failed = 0
    for name, fn in cases:
        try:
            fn()
            print(f"ok    {name}")
        except Exception as e:  # report every case, then fail
            failed += 1
            print(f"FAIL  {name}: {e}")
    sys.exit(1 if failed else 0)


def expect(cond, message):
    if not cond:
        raise AssertionError(message)
