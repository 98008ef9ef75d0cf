#!/usr/bin/env python3
"""Runs the real pbn-line under Xvfb in German and in English, opens a clue box's context menu with the right mouse
button and reads its entries through AT-SPI: Qt's own texts follow the user's language, the window's own do not.

The German locale is compiled into the scratch folder with localedef, so the test needs no locale generated on the
machine.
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

# The context menu of a clue box in each language, as Qt's translations give it, each entry with its shortcut after a
# tab, without the separators.
MENUS = {
    "de_DE.UTF-8": ["Rückgängig\tStrg+Z", "Wiederherstellen\tStrg+Umschalt+Z", "Ausschneiden\tStrg+X",
                    "Kopieren\tStrg+C", "Einfügen\tStrg+V", "Löschen", "Alles auswählen\tStrg+A"],
    "C.UTF-8": ["Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z", "Cut\tCtrl+X", "Copy\tCtrl+C", "Paste\tCtrl+V", "Delete",
                "Select All\tCtrl+A"],
}


def compile_locale(folder):
    """Compiles de_DE.UTF-8 into a folder of its own for LOCPATH; gives the folder."""
    folder.mkdir(parents=True, exist_ok=True)
    result = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", str(folder / "de_DE.UTF-8")],
                            capture_output=True, text=True, timeout=120)
    # localedef exits with 1 for warnings about the locale's sources, having written it all the same.
    if not (folder / "de_DE.UTF-8").is_dir():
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


def run(program, display, env, language):
    with RunningProgram(program, display, env, stderr=subprocess.PIPE, text=True) as running:
        window = Window(find_window(program))
        box = window.clues[0]
        extents = Atspi.Component.get_extents(box, Atspi.CoordType.SCREEN)
        xdotool(display, "mousemove", extents.x + extents.width // 2, extents.y + extents.height // 2)
        menus = MenuWatcher()
        xdotool(display, "click", 3)
        entries = menus.entries()
        assert entries == MENUS[language], f"{language}: context menu of Clue 1: {entries}"
        xdotool(display, "key", "Escape")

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


def run_both(program, scratch):
    locales = compile_locale(scratch / "locales")
    # Qt warns on standard error when the user's runtime folder is missing; a session has one, private to the user.
    runtime = scratch / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    with xclient.XServer() as server, AccessibilityBus(server.display) as bus:
        os.environ.update(DISPLAY=server.display, DBUS_SESSION_BUS_ADDRESS=bus.address)
        Atspi.init()
        for language in MENUS:
            env = with_leak_suppressions(bus.environment(server.environment()))
            for name in [n for n in env if n.startswith("LC_") or n == "LANGUAGE"]:
                del env[name]
            env.update(LANG=language, LOCPATH=str(locales), XDG_RUNTIME_DIR=str(runtime))
            run(program, server.display, env, language)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", help="the pbn-line to run, e.g. build/release/window/pbn-line")
    parser.add_argument("--scratch", help="a folder for the locale and the runtime folder (default: a temporary one)")
    args = parser.parse_args()
    if args.scratch:
        scratch = pathlib.Path(args.scratch).resolve()
        scratch.mkdir(parents=True, exist_ok=True)
        run_both(args.program, scratch)
    else:
        with tempfile.TemporaryDirectory(prefix="pbn-line-translation-") as folder:
            run_both(args.program, pathlib.Path(folder))


if __name__ == "__main__":
    main()
