#!/usr/bin/env python3
# The X server's PRIMARY selection, which a GTK entry or selectable label
# takes over with the text selected in it. Usage: selection.py read (prints
# its text as UTF-8, nothing when no one holds it) | selection.py clear
# (leaves it to no one). DISPLAY from the environment. The fault tests import
# read_primary() from here.
import ctypes
import sys
import time

x = ctypes.cdll.LoadLibrary("libX11.so.6")
ulong, ptr = ctypes.c_ulong, ctypes.c_void_p
x.XOpenDisplay.restype = ptr
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ulong
x.XDefaultRootWindow.argtypes = [ptr]
x.XCreateSimpleWindow.restype = ulong
x.XCreateSimpleWindow.argtypes = [ptr, ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ulong, ulong]
x.XInternAtom.restype = ulong
x.XInternAtom.argtypes = [ptr, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ulong
x.XGetSelectionOwner.argtypes = [ptr, ulong]
x.XSetSelectionOwner.argtypes = [ptr, ulong, ulong, ulong]
x.XConvertSelection.argtypes = [ptr, ulong, ulong, ulong, ulong, ulong]
x.XPending.argtypes = [ptr]
x.XNextEvent.argtypes = [ptr, ptr]
x.XGetWindowProperty.argtypes = [ptr, ulong, ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                 ulong, ctypes.POINTER(ulong), ctypes.POINTER(ctypes.c_int),
                                 ctypes.POINTER(ulong), ctypes.POINTER(ulong),
                                 ctypes.POINTER(ctypes.c_void_p)]
x.XFree.argtypes = [ptr]
x.XSync.argtypes = [ptr, ctypes.c_int]
x.XCloseDisplay.argtypes = [ptr]

SELECTION_NOTIFY = 31


class SelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ulong), ("send_event", ctypes.c_int),
                ("display", ptr), ("requestor", ulong), ("selection", ulong),
                ("target", ulong), ("property", ulong), ("time", ulong)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselection", SelectionEvent), ("pad", ctypes.c_long * 24)]


def _read(display, primary):
    if not x.XGetSelectionOwner(display, primary):
        return None
    window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
    prop = x.XInternAtom(display, b"BW_E2E_SELECTION", 0)
    x.XConvertSelection(display, primary, x.XInternAtom(display, b"UTF8_STRING", 0), prop, window, 0)
    event = Event()
    deadline = time.monotonic() + 5
    while True:
        while x.XPending(display):
            x.XNextEvent(display, ctypes.byref(event))
            if event.type == SELECTION_NOTIFY:
                if not event.xselection.property:
                    return None
                kind, fmt, count, after = ulong(), ctypes.c_int(), ulong(), ulong()
                data = ctypes.c_void_p()
                x.XGetWindowProperty(display, window, prop, 0, 1 << 20, 1, 0, ctypes.byref(kind),
                                     ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data))
                text = ctypes.string_at(data, count.value) if data else b""
                if data:
                    x.XFree(data)
                return text
        if time.monotonic() > deadline:
            raise RuntimeError("the selection's owner did not answer")
        time.sleep(0.01)


def _with_primary(use):
    display = x.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open display")
    try:
        return use(display, x.XInternAtom(display, b"PRIMARY", 0))
    finally:
        x.XCloseDisplay(display)


def read_primary():
    """The selected text's bytes, or None while no one holds the selection."""
    return _with_primary(_read)


def clear_primary():
    def clear(display, primary):
        x.XSetSelectionOwner(display, primary, 0, 0)
        x.XSync(display, 0)
    _with_primary(clear)


if __name__ == "__main__":
    try:
        if sys.argv[1:] == ["read"]:
            sys.stdout.buffer.write(read_primary() or b"")
        elif sys.argv[1:] == ["clear"]:
            clear_primary()
        else:
            sys.exit("usage: selection.py read|clear")
    except RuntimeError as err:
        sys.exit(str(err))
