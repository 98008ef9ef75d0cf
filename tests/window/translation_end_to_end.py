#!/usr/bin/env python3
"""Runs the real pbn-line under Xvfb in German, in Hebrew and in English, opens a clue box's context menu with the right
mouse button and reads its entries through AT-SPI: Qt's own texts follow the user's language, the window's own do not,
and the window reads left to right in every language, each control where it is in English, drawn pixel for pixel the
same.

The German and Hebrew locales are compiled into the scratch folder with localedef, so the test needs no locale
generated on the machine.
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))

from atspi_client import AccessibilityBus, Window, applications, children, find_window, pump  # noqa: E402
from xclient import xdotool  # noqa: E402
from end_to_end_support import RunningProgram, program_lines, with_leak_suppressions  # noqa: E402
import xclient  # noqa: E402

from gi.repository import Atspi  # noqa: E402
from Xlib import X  # noqa: E402

# The width of a clue box, the first of which the pixel comparison leaves out.
CLUE_WIDTH = 22

# The context menu of a clue box in each language, as Qt's translations give it, each entry with its shortcut after a
# tab, without the separators.
MENUS = {
    "de_DE.UTF-8": ["Rückgängig\tStrg+Z", "Wiederherstellen\tStrg+Umschalt+Z", "Ausschneiden\tStrg+X",
                    "Kopieren\tStrg+C", "Einfügen\tStrg+V", "Löschen", "Alles auswählen\tStrg+A"],
    # Undo, Redo, Cut, Copy, Paste, Delete and Select All; Qt sets each shortcut's keys apart from the Hebrew with a
    # left-to-right embedding mark (U+202A).
    "he_IL.UTF-8": ["\u05d1\u05d8\u05dc\tCtrl+\u202aZ",
                    "\u05d1\u05e6\u05e2 \u05e9\u05d5\u05d1\tCtrl+\u202aShift+\u202aZ",
                    "\u05d2\u05d6\u05d5\u05e8\tCtrl+\u202aX", "\u05d4\u05e2\u05ea\u05e7\tCtrl+\u202aC",
                    "\u05d4\u05d3\u05d1\u05e7\tCtrl+\u202aV", "\u05de\u05d7\u05e7",
                    "\u05d1\u05d7\u05e8 \u05d4\u05db\u05dc\tCtrl+\u202aA"],
    "C.UTF-8": ["Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z", "Cut\tCtrl+X", "Copy\tCtrl+C", "Paste\tCtrl+V", "Delete",
                "Select All\tCtrl+A"],
}


def compile_locales(folder):
    """Compiles the locales other than C into a folder of their own for LOCPATH; gives the folder."""
    folder.mkdir(parents=True, exist_ok=True)
    for language in MENUS:
        if language.startswith("C."):
            continue
        result = subprocess.run(["localedef", "-i", language.split(".")[0], "-f", "UTF-8", str(folder / language)],
                                capture_output=True, text=True, timeout=120)
        # localedef exits with 1 for warnings about the locale's sources, having written it all the same.
        if not (folder / language).is_dir():
            raise RuntimeError(f"localedef failed ({result.returncode}): {result.stderr}")
    return folder


class MenuWatcher:
    """Notes the popup menus that the program shows; the application's accessible children leave popups out, but Qt
    tells when one starts showing."""

    def __init__(self):
        self.menus = []
        self.listener = Atspi.EventListener.new(self._heard)
        self.listener.register("object:state-changed:showing")

    def _heard(self, event):
        if event.detail1 and event.source.get_role_name() == "popup menu":
            self.menus.append(event.source)

    def entries(self, timeout=20):
        """The entries of the next menu shown, separators left out, or None when none showed."""
        deadline = time.monotonic() + timeout
        while not self.menus and time.monotonic() < deadline:
            pump(0.05)
        if not self.menus:
            return None
        menu = self.menus.pop(0)
        return [item.get_name() for item in children(menu) if item.get_role_name() != "separator" and item.get_name()]


def wait_until_gone(program, timeout=20):
    """Waits until the accessibility bus no longer lists the program, so the next run's window is not taken for it."""
    deadline = time.monotonic() + timeout
    while applications(program) and time.monotonic() < deadline:
        pump(0.1)


def pixels(running, timeout=10):
    """The window's pixels right of the first clue box, whose text cursor blinks, once the window is drawn: two looks
    0.2 s apart agree and show more than one colour."""
    window = running.connection.dpy.create_resource_object("window", running.window)
    geometry = window.get_geometry()
    left = CLUE_WIDTH
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        data = window.get_image(left, 0, geometry.width - left, geometry.height, X.ZPixmap, 0xFFFFFFFF).data
        if data == last and len(set(data[i:i + 4] for i in range(0, len(data), 4))) > 1:
            break
        last = data
        time.sleep(0.2)
    return data


def layout(window):
    """Where each control is in the window, in its order on the accessibility bus."""
    extents = [Atspi.Component.get_extents(control, Atspi.CoordType.WINDOW)
               for control in window.clues + window.cells + [window.go, window.clear]]
    return [(e.x, e.y, e.width, e.height) for e in extents]


def run(program, display, env, language):
    """Checks the program in one language; gives its window's pixels and layout."""
    # Qt's accessibility bridge sends an event only of a kind that a listener asked for, which it learns when it starts
    # or, later, only once the registry tells it: listening before the program starts leaves no race with the menu.
    menus = MenuWatcher()
    with RunningProgram(program, display, env, stderr=subprocess.PIPE, text=True) as running:
        window = Window(find_window(program))
        looks = pixels(running), layout(window)
        box = window.clues[0]
        extents = Atspi.Component.get_extents(box, Atspi.CoordType.SCREEN)
        xdotool(display, "mousemove", extents.x + extents.width // 2, extents.y + extents.height // 2)
        xdotool(display, "click", 3)
        entries = menus.entries()
        assert entries == MENUS[language], f"{language}: context menu of Clue 1: {entries}"
        # A click beside the window closes the menu, not Escape: Qt's accessibility bridge holds back each key until
        # the accessibility registry answers, and loses the Escape release it held for the menu once the menu is gone.
        right = extents.x + running.connection.dpy.create_resource_object("window", running.window).get_geometry().width
        xdotool(display, "mousemove", right + 20, extents.y + extents.height // 2)
        xdotool(display, "click", 1)

        assert window.title() == "Form1", f"{language}: title {window.title()}"
        buttons = [window.go.get_name(), window.clear.get_name()]
        assert buttons == ["Go!", "Clear"], f"{language}: buttons {buttons}"
        boxes = [b.get_name() for b in window.clues]
        assert boxes == [f"Clue {n}" for n in range(1, 9)], f"{language}: clue boxes {boxes}"
        assert window.clue_texts() == ["0"] * 8, f"{language}: clue texts {window.clue_texts()}"
        status, errors = running.close()
        ending = (status, program_lines(errors))
        assert ending == (0, []), f"{language}: exit status and standard error {ending}"
        print(f"ok {language}")
    wait_until_gone(program)
    return looks


def run_all(program, scratch):
    locales = compile_locales(scratch / "locales")
    # Qt warns on standard error when the user's runtime folder is missing; a session has one, private to the user.
    runtime = scratch / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    with xclient.XServer() as server, AccessibilityBus(server.display) as bus:
        os.environ.update(DISPLAY=server.display, DBUS_SESSION_BUS_ADDRESS=bus.address)
        Atspi.init()
        looks = {}
        for language in MENUS:
            env = with_leak_suppressions(bus.environment(server.environment()))
            for name in [n for n in env if n.startswith("LC_") or n == "LANGUAGE"]:
                del env[name]
            env.update(LANG=language, LOCPATH=str(locales), XDG_RUNTIME_DIR=str(runtime))
            looks[language] = run(program, server.display, env, language)
        for language, (picture, places) in looks.items():
            assert places == looks["C.UTF-8"][1], f"{language}: controls not where they are in English: {places}"
            assert picture == looks["C.UTF-8"][0], f"{language}: the window not drawn as in English"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", help="the pbn-line to run, e.g. build/release/window/pbn-line")
    parser.add_argument("--scratch", help="a folder for the locales and the runtime folder (default: a temporary one)")
    args = parser.parse_args()
    if args.scratch:
        scratch = pathlib.Path(args.scratch).resolve()
        scratch.mkdir(parents=True, exist_ok=True)
        run_all(args.program, scratch)
    else:
        with tempfile.TemporaryDirectory(prefix="pbn-line-translation-") as folder:
            run_all(args.program, pathlib.Path(folder))


if __name__ == "__main__":
    main()
