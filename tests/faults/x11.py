"""The program's dialogs on the test's X server (DISPLAY), seen and driven
as a user would: xdotool finds windows and types keys, and the text that a
selected label holds is read from the X server's PRIMARY selection."""
import ctypes
import subprocess
import time

_x = ctypes.cdll.LoadLibrary("libX11.so.6")
_ptr, _ulong = ctypes.c_void_p, ctypes.c_ulong
_x.XOpenDisplay.restype = _ptr
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XInternAtom.restype = _ulong
_x.XInternAtom.argtypes = [_ptr, ctypes.c_char_p, ctypes.c_int]
_x.XDefaultRootWindow.restype = _ulong
_x.XDefaultRootWindow.argtypes = [_ptr]
_x.XCreateSimpleWindow.restype = _ulong
_x.XCreateSimpleWindow.argtypes = [_ptr, _ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_uint, _ulong, _ulong]
_x.XGetSelectionOwner.restype = _ulong
_x.XGetSelectionOwner.argtypes = [_ptr, _ulong]
_x.XConvertSelection.argtypes = [_ptr, _ulong, _ulong, _ulong, _ulong, _ulong]
_x.XNextEvent.argtypes = [_ptr, _ptr]
_x.XGetWindowProperty.argtypes = [
    _ptr, _ulong, _ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, _ulong,
    ctypes.POINTER(_ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(_ulong),
    ctypes.POINTER(_ulong), ctypes.POINTER(_ptr)]
_x.XFree.argtypes = [_ptr]
_x.XCloseDisplay.argtypes = [_ptr]

_SELECTION_NOTIFY = 31


class _SelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", _ulong), ("send_event", ctypes.c_int),
                ("display", _ptr), ("requestor", _ulong), ("selection", _ulong),
                ("target", _ulong), ("property", _ulong), ("time", _ulong)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselection", _SelectionEvent),
                ("pad", ctypes.c_long * 24)]


def wait_until(probe, timeout, what):
    """Polls probe() until it returns something true and returns that;
    AssertionError after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


def _xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=15).stdout


def dialogs():
    """Ids of the visible windows that say they are dialogs."""
    found = []
    for line in _xdotool("search", "--onlyvisible", "--name", ".").split():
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


def primary_selection():
    """The text that is selected on the display, or None while nothing is."""
    display = _x.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the display")
    try:
        primary = _x.XInternAtom(display, b"PRIMARY", 0)
        if not _x.XGetSelectionOwner(display, primary):
            return None
        requestor = _x.XCreateSimpleWindow(display, _x.XDefaultRootWindow(display),
                                           0, 0, 1, 1, 0, 0, 0)
        into = _x.XInternAtom(display, b"BW_SELECTION", 0)
        _x.XConvertSelection(display, primary, _x.XInternAtom(display, b"UTF8_STRING", 0),
                             into, requestor, 0)
        event = _Event()
        while event.type != _SELECTION_NOTIFY:
            _x.XNextEvent(display, ctypes.byref(event))
        if not event.xselection.property:
            return None
        kind, unit, count, left = _ulong(), ctypes.c_int(), _ulong(), _ulong()
        data = _ptr()
        _x.XGetWindowProperty(display, requestor, into, 0, 1 << 20, 1, 0, ctypes.byref(kind),
                              ctypes.byref(unit), ctypes.byref(count), ctypes.byref(left),
                              ctypes.byref(data))
        text = ctypes.string_at(data, count.value).decode("utf-8") if data else ""
        _x.XFree(data)
        return text
    finally:
        _x.XCloseDisplay(display)
