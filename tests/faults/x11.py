"""The program's dialogs on the test's X server (DISPLAY), seen and driven
as a user would: xdotool finds windows and types keys, and the text that a
selected label holds is read from the X server's PRIMARY selection
(tests/e2e/lib/selection.py)."""
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e" / "lib"))
from selection import read_primary  # noqa: E402  (one reader of the selection)


def wait_until(probe, timeout, what):
    """Polls probe() until it returns something true and returns that;
    AssertionError after `timeout` seconds. A tool that failed (RuntimeError),
    as a window search does when a window goes during it, is asked again."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except RuntimeError as e:
            last_error = e
        if time.monotonic() >= deadline:
            cause = f" (last error: {last_error})" if last_error else ""
            raise AssertionError(f"timed out after {timeout} s waiting for {what}{cause}")
        time.sleep(0.05)


def _xdotool(*args, none_found_ok=False):
    """xdotool's standard output; RuntimeError with the command and its
    standard error when it fails. With none_found_ok, a search that matched
    no window (exit status 1 without a word) answers nothing."""
    run = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=15)
    if run.returncode == 0 or (none_found_ok and run.returncode == 1 and not run.stderr):
        return run.stdout
    raise RuntimeError(f"xdotool {' '.join(args)} exited {run.returncode}: {run.stderr.strip()}")


def dialogs():
    """Ids of the visible windows that say they are dialogs."""
    found = []
    for line in _xdotool("search", "--onlyvisible", "--name", ".", none_found_ok=True).split():
        kind = subprocess.run(["xprop", "-id", line, "_NET_WM_WINDOW_TYPE"],
                              capture_output=True, text=True, timeout=15).stdout
        if "_NET_WM_WINDOW_TYPE_DIALOG" in kind:
            found.append(int(line))
    return found


def window_name(window):
    return _xdotool("getwindowname", str(window)).rstrip("\n")


def focus(window):
    """Gives `window` the keyboard focus; nothing else would without a
    window manager."""
    _xdotool("windowfocus", "--sync", str(window))


def press(*keys):
    """Keys to the focused window, e.g. press("shift+Tab")."""
    _xdotool("key", "--clearmodifiers", *keys)


# Long enough for a key the window took to show; a key sent before the
# window has the keyboard is lost, and pressed again after this.
KEY_ANSWER = 2


def press_until(key, done, timeout, what):
    """Presses `key` until done() returns something true and returns that;
    AssertionError after `timeout` seconds."""
    def answered():
        value = done()
        if value:
            return value
        press(key)
        try:
            return wait_until(done, KEY_ANSWER, what)
        except AssertionError:
            return None
    return wait_until(answered, timeout, f"{what} after pressing {key}")


def primary_selection():
    """The text that is selected on the display, or None while nothing is."""
    text = read_primary()
    return None if text is None else text.decode("utf-8")
