"""A minimal X client over python3-xlib: starts Xvfb, waits for top-level windows to map and to draw for the first
time, reads the screen's pixels and asks windows to close as a window manager does."""
import os
import pathlib
import select
import subprocess
import time

from PIL import Image
from Xlib import X, display as xdisplay
from Xlib.ext import damage
from Xlib.protocol import event as xevent


def reserve_display_number(first):
    """The first X display number from `first` up that no server holds, and the lock file that now holds it for this
    process: an X server reads that file before it takes a number, so none started meanwhile takes this one."""
    number = first
    while True:
        lock = pathlib.Path(f"/tmp/.X{number}-lock")
        if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            try:
                with open(lock, "x") as file:
                    file.write(f"{os.getpid():10d}\n")
                return number, lock
            except FileExistsError:
                pass
        number += 1


class XServer:
    """An Xvfb server on a display number it picks itself, up from start to end of the with-block."""

    def __init__(self, width=1024, height=256):
        read_end, write_end = os.pipe()
        # Without -noreset the server starts afresh whenever its last client leaves, dropping a connection that arrives
        # meanwhile; a test's first client (the AT-SPI bus launcher sets a property on the root window and leaves) would
        # so pull the server from under the next one.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp"],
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
        self.dpy = xdisplay.Display(display)
        self.root = self.dpy.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.dpy.sync()
        self.damage_notify = None
        self.first_paints = {}

    def watch_paints(self):
        """From now on, notes when each new top-level window first draws into itself, through the DAMAGE extension."""
        if not self.dpy.has_extension("DAMAGE"):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.dpy.damage_query_version()
        self.damage_notify = self.dpy.extension_event.DamageNotify
        # Some windows that a program creates cannot be watched (input-only ones) or are gone before the request
        # arrives; the server's errors for those are expected and ignored.
        self.dpy.set_error_handler(lambda error, request: None)

    def _handle(self, event):
        """Notes a window's creation or first drawing; returns a mapped top-level window's id, else None."""
        if event.type == X.CreateNotify and self.damage_notify:
            # The server hands the ids of a closed connection out again, so a new window forgets an old one's paint.
            self.first_paints.pop(event.window.id, None)
            event.window.damage_create(damage.DamageReportNonEmpty)
            self.dpy.flush()
        elif event.type == self.damage_notify:
            self.first_paints.setdefault(event.drawable.id, time.perf_counter())
        elif event.type == X.MapNotify and not event.override:
            return event.window.id
        return None

    def _wait(self, done, timeout):
        """Handles events until done(the window just mapped, or None) gives a result or the timeout in seconds ends."""
        deadline = time.monotonic() + timeout
        result = done(None)
        while result is None:
            if self.dpy.pending_events():
                result = done(self._handle(self.dpy.next_event()))
                continue
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.dpy], [], [], left)[0]:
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
        target = self.dpy.create_resource_object("window", window)
        message = xevent.ClientMessage(
            window=target, client_type=self.dpy.intern_atom("WM_PROTOCOLS"),
            data=(32, [self.dpy.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(message)
        self.dpy.flush()

    def close(self):
        self.dpy.close()


def picture_from_pixels(data, size, bits_per_pixel, scanline_pad, most_first, masks):
    """A picture in RGB of ZPixmap pixels as an X server sends them: size = (width, height), 24 or 32 bits to a pixel,
    each row padded to a multiple of scanline_pad bits, each pixel's bytes most significant first when most_first,
    and masks = (red, green, blue), the visual's colour masks."""
    if bits_per_pixel not in (24, 32):
        raise RuntimeError(f"cannot read {bits_per_pixel}-bit pixels, only 24-bit colour in 24 or 32 bits")
    # Byte k of a b-bit pixel holds its value's bits 8k to 8k + 7 when the server sends the least significant byte
    # first, and bits b - 8 - 8k to b - 1 - 8k when it sends the most significant byte first.
    channels = dict(zip(masks, "RGB"))
    shifts = [bits_per_pixel - 8 - 8 * k if most_first else 8 * k for k in range(bits_per_pixel // 8)]
    layout = "".join(channels.get(0xFF << shift, "X") for shift in shifts)
    stride = (size[0] * bits_per_pixel + scanline_pad - 1) // scanline_pad * scanline_pad // 8
    return Image.frombytes("RGB", size, data, "raw", layout, stride)


def screenshot(display, box):
    """A picture in RGB of the screen's area box = (left, top, right, bottom), read in the byte order and with the
    colour masks that the X server states, so that a big-endian server's pixels read as a little-endian one's do."""
    dpy = xdisplay.Display(display)
    try:
        screen = dpy.screen()
        left, top, right, bottom = box
        width, height = right - left, bottom - top
        pixmap_format = next(f for f in dpy.display.info.pixmap_formats if f.depth == screen.root_depth)
        visual = next(v for depth in screen.allowed_depths if depth.depth == screen.root_depth
                      for v in depth.visuals if v.visual_id == screen.root_visual)
        image = screen.root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF)
        return picture_from_pixels(image.data, (width, height), pixmap_format.bits_per_pixel,
                                   pixmap_format.scanline_pad, dpy.display.info.image_byte_order == X.MSBFirst,
                                   (visual.red_mask, visual.green_mask, visual.blue_mask))
    finally:
        dpy.close()


def xdotool(display, *args):
    """Runs xdotool on the display and gives what it printed."""
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True, timeout=20,
                          env=dict(os.environ, DISPLAY=display)).stdout.strip()
