"""A minimal X client over ctypes and libX11: starts Xvfb, waits for top-level windows to map and to draw for the first
time, and asks them to close as a window manager does."""
import ctypes
import ctypes.util
import os
import select
import subprocess
import time

CLIENT_MESSAGE = 33
CREATE_NOTIFY = 16
MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
DAMAGE_REPORT_NON_EMPTY = 3


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Map(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _Create(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong)]


class _Damage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("xmap", _Map), ("xcreatewindow", _Create),
                ("xdamage", _Damage), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _load_xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    xlib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    return xlib


def _load_xdamage():
    xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int)]
    xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    xdamage.XDamageCreate.restype = ctypes.c_ulong
    return xdamage


class XServer:
    """An Xvfb server on a display number it picks itself; ends with the with-block."""

    def __init__(self, width=1024, height=256):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            ready, _, _ = select.select([reader], [], [], 20)
            number = reader.readline().strip() if ready else ""
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"

    def environment(self):
        """The environment for a program that shows its windows on this server."""
        env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(10)


class Connection:
    """One connection to the X server that watches the root window for top-level windows being created and mapped."""

    def __init__(self, display):
        self.xlib = _load_xlib()
        self.dpy = self.xlib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = self.xlib.XDefaultRootWindow(self.dpy)
        self.xlib.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.xlib.XSync(self.dpy, 0)
        self.xdamage = None
        self.damage_notify = None
        self.first_paints = {}

    def watch_paints(self):
        """From now on, notes when each new top-level window first draws into itself, through the DAMAGE extension."""
        self.xdamage = _load_xdamage()
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage_notify = event_base.value
        # Some windows that a program creates cannot be watched (input-only ones) or are gone before the request
        # arrives; the server's errors for those are expected and ignored.
        self._ignore_errors = _ERROR_HANDLER(lambda display, error: 0)
        self.xlib.XSetErrorHandler(self._ignore_errors)

    def _handle(self, event):
        """Notes a window's creation or first drawing; returns a mapped top-level window's id, else None."""
        if event.type == CREATE_NOTIFY and self.xdamage:
            # The server hands the ids of a closed connection out again, so a new window forgets an old one's paint.
            self.first_paints.pop(event.xcreatewindow.window, None)
            self.xdamage.XDamageCreate(self.dpy, event.xcreatewindow.window, DAMAGE_REPORT_NON_EMPTY)
            self.xlib.XFlush(self.dpy)
        elif event.type == self.damage_notify:
            self.first_paints.setdefault(event.xdamage.drawable, time.perf_counter())
        elif event.type == MAP_NOTIFY and not event.xmap.override_redirect:
            return event.xmap.window
        return None

    def _wait(self, done, timeout):
        """Handles events until done(the window just mapped, or None) gives a result or the timeout in seconds ends."""
        event = _Event()
        fd = self.xlib.XConnectionNumber(self.dpy)
        deadline = time.monotonic() + timeout
        result = done(None)
        while result is None:
            if self.xlib.XPending(self.dpy):
                self.xlib.XNextEvent(self.dpy, ctypes.byref(event))
                result = done(self._handle(event))
                continue
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return None
        return result

    def wait_for_map(self, timeout):
        """Waits until a top-level window is mapped and returns its id, or None after the timeout in seconds."""
        return self._wait(lambda mapped: mapped, timeout)

    def wait_for_first_paint(self, window, timeout):
        """Waits until a window watched by watch_paints() has drawn and returns the time.perf_counter() at which the
        drawing was reported, or None after the timeout in seconds."""
        return self._wait(lambda mapped: self.first_paints.get(window), timeout)

    def request_close(self, window):
        """Asks a window to close the way a window manager does, with a WM_DELETE_WINDOW client message."""
        event = _Event()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.xlib.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = self.xlib.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0
        self.xlib.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.xlib.XFlush(self.dpy)

    def close(self):
        self.xlib.XCloseDisplay(self.dpy)

