"""An AT-SPI client for the tests that work pbn-line as a screen reader does: a private accessibility bus, the
window's accessible objects, their actions and the change events the program sends."""
import os
import shutil
import subprocess
import tempfile
import time
import warnings

from end_to_end_support import SessionBus

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# The Action calls used here are marked deprecated in at-spi2-core 2.46 with no replacement for Python yet.
warnings.filterwarnings("ignore", category=DeprecationWarning)

# How long one AT-SPI call waits for the answer of the program or the registry. libatspi by itself waits 0.8 s once an
# application has been on the bus for 15 s, which a loaded machine overruns: the call then fails with NoReply, or a
# property read gives an empty answer as if the program had said so.
CALL_SECONDS = 60
Atspi.set_timeout(CALL_SECONDS * 1000, CALL_SECONDS * 1000)

CELLS, CLUES = 15, 8
MARK_OF_WORD = {"blank": ".", "painted": "#", "crossed": "x"}


def codes(*runs):
    """A title from (code, count) pairs: codes(( -1, 5), (2, 5)) gives ":-1:-1:-1:-1:-1: 2: 2: 2: 2: 2"."""
    return "".join((":%2d" % code) * count for code, count in runs)


def _connect(address):
    """A connection to the D-Bus bus at the address."""
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


class AccessibilityBus(SessionBus):
    """A private session bus with the AT-SPI bus launcher on it, reporting assistive technology as on, as a desktop
    with a screen reader running does; the launcher is told the X display, if there is one. Ends with the with-block."""

    def __init__(self, display=None):
        self.display = display

    def __enter__(self):
        super().__enter__()
        # The launcher puts the accessibility bus's socket in the user's runtime folder, named after the display alone
        # (at-spi/bus without one), so a runtime folder of its own keeps a test's bus from another test's at once.
        self.runtime = tempfile.mkdtemp(prefix="pbn-line-at-spi-")
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address, XDG_RUNTIME_DIR=self.runtime)
        if self.display:
            self.env["DISPLAY"] = self.display
        self.bus = _connect(self.address)
        # at-spi2-core 2.62 rejects the --a11y argument that older launchers take, so where the launcher exits on it,
        # it is started without one and told over D-Bus that assistive technology is on, as a desktop's settings do.
        if not self._launch(["--a11y=1"]):
            if not self._launch([]):
                self.__exit__()
                raise RuntimeError("the AT-SPI bus launcher did not start")
            self.bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                               GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                               None, Gio.DBusCallFlags.NONE, -1, None)
        self.bus.close_sync(None)
        return self

    def _launch(self, arguments):
        """Starts the launcher with these arguments; true once it owns its bus name, false if it exits first."""
        self.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", *arguments],
                                         env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not self._has_owner(self.bus, "org.a11y.Bus"):
            if self.launcher.poll() is not None or time.monotonic() > deadline:
                if self.launcher.poll() is None:
                    self.launcher.terminate()
                self.launcher.wait(10)
                return False
            time.sleep(0.05)
        return True

    def accessibility_address(self):
        """The D-Bus address of the accessibility bus, as the launcher gives it to the programs on the session bus."""
        session = _connect(self.address)
        try:
            return session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                                     Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        finally:
            session.close_sync(None)

    def listened_events(self):
        """The events that the clients of the accessibility bus listen for, as the AT-SPI registry names them, such as
        "Window:Activate:" and "Object:StateChanged:Focused"."""
        accessibility = _connect(self.accessibility_address())
        try:
            reply = accessibility.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                            "org.a11y.atspi.Registry", "GetRegisteredEvents", None, None,
                                            Gio.DBusCallFlags.NONE, -1, None)
        finally:
            accessibility.close_sync(None)
        return {event for _, event in reply.unpack()[0]}

    @staticmethod
    def _has_owner(bus, name):
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                              GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE, -1, None)
        return reply.unpack()[0]

    def __exit__(self, *exc):
        if self.launcher.poll() is None:
            self.launcher.terminate()
        self.launcher.wait(10)
        super().__exit__()
        shutil.rmtree(self.runtime, ignore_errors=True)


def pump(seconds=0.0):
    """Dispatches the AT-SPI events that have arrived, then keeps doing so for the given time."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


def applications(program):
    """The accessible applications on the bus that are this program."""
    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    return [app for app in apps if app is not None and app.get_name() == os.path.basename(program)]


def find_window(program, timeout=30):
    """The accessible frame or filler of the program's first window, once the program has joined the bus."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for app in applications(program):
            if app.get_child_count() > 0:
                return app.get_child_at_index(0)
        pump(0.1)
    return None


def children(accessible):
    return [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]


def actions(accessible):
    if "Action" not in accessible.get_interfaces():
        return []
    return [Atspi.Action.get_action_name(accessible, i) for i in range(Atspi.Action.get_n_actions(accessible))]


def do_action(accessible, name):
    Atspi.Action.do_action(accessible, actions(accessible).index(name))


def press(button, timeout=20):
    """Presses a button through its action and waits for the click: Qt shows the button down for a tenth of a second
    and clicks when it comes up again, so the click is done once the button no longer reads as pressed."""
    do_action(button, "Press")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        button.clear_cache()
        if not button.get_state_set().contains(Atspi.StateType.PRESSED):
            return
        pump(0.02)
    raise RuntimeError(f"{button.get_name()} stayed pressed")


def describe(accessible):
    """One line for an accessible object: role, name, description, states and actions."""
    states = sorted(Atspi.StateType(s).value_nick for s in accessible.get_state_set().get_states())
    line = f"{accessible.get_role_name()} {accessible.get_name()!r}"
    if accessible.get_description():
        line += f" description {accessible.get_description()!r}"
    return line + f" states [{', '.join(states)}] actions {actions(accessible)}"


def dump_tree(accessible, depth=0):
    """The accessible tree under an object, one object a line, indented by depth."""
    lines = ["  " * depth + describe(accessible)]
    for child in children(accessible):
        lines += dump_tree(child, depth + 1)
    return lines


class Window:
    """The program's window as its accessible tree shows it."""

    def __init__(self, frame):
        self.frame = frame
        objects = children(frame)
        self.clues = [o for o in objects if o.get_name().startswith("Clue ")]
        self.cells = [o for o in objects if o.get_name().startswith("Cell ")]
        self.go = next(o for o in objects if o.get_name() == "Go!")
        self.clear = next(o for o in objects if o.get_name() == "Clear")

    def title(self):
        return self.frame.get_name()

    def line(self):
        """The cells' marks read from their names: '.' blank, '#' painted, 'x' crossed, '?' a name that says neither."""
        return "".join(MARK_OF_WORD.get(cell.get_name().rpartition(" ")[2], "?") for cell in self.cells)

    def clue_texts(self):
        return [Atspi.Text.get_text(box, 0, Atspi.Text.get_character_count(box)) for box in self.clues]

    def set_clues(self, texts):
        for box, text in zip(self.clues, texts):
            Atspi.EditableText.set_text_contents(box, text)

    def mark(self, line):
        for cell, mark in zip(self.cells, line):
            if mark == "#":
                do_action(cell, "Toggle paint")
            elif mark == "x":
                do_action(cell, "Toggle cross")


class EventLog:
    """Collects the name changes of cells and of the window and the text changes of clue boxes that the program
    sends."""

    def __init__(self):
        self.cell_names = self.window_names = 0
        self.boxes_with_text_changes = set()
        self.listener = Atspi.EventListener.new(self._heard)
        self.listener.register("object:property-change:accessible-name")
        self.listener.register("object:text-changed")

    def _heard(self, event):
        name = event.source.get_name() or ""
        renamed = event.type.startswith("object:property-change:accessible-name")
        parent = event.source.get_parent() if renamed else None
        if renamed and name.startswith("Cell "):
            self.cell_names += 1
        elif parent is not None and parent.get_role() == Atspi.Role.APPLICATION:
            self.window_names += 1
        elif event.type.startswith("object:text-changed") and name.startswith("Clue "):
            self.boxes_with_text_changes.add(name)

    def take(self, window):
        """The cell name changes, the clue boxes with text changes and whether the window's name changed (Qt 6.8 tells
        of that once itself, Go! once more), all sent since the last call; a round trip to the program first, so every
        event it sent before answering has arrived."""
        window.frame.clear_cache()
        window.frame.get_name()
        pump(0.05)
        taken = self.cell_names, sorted(self.boxes_with_text_changes), self.window_names > 0
        self.cell_names, self.boxes_with_text_changes, self.window_names = 0, set(), 0
        return taken
