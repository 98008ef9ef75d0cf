#!/usr/bin/env python3
"""Runs the real pbn-line with a private accessibility bus and works it only through AT-SPI, the way a screen reader
does, on X (Xvfb) or on Wayland (weston's headless compositor, where no input can be injected): sets clue texts, marks
cells and presses Go! and Clear through their accessible interfaces, then reads the cells' marks and the window's title
back from the accessible tree, checks them against the solver for each line of tests/support/window_lines.json, and
counts the change events the window sent. On Wayland it also checks the title and app id that reach the compositor,
and how the program starts on a Wayland session: natively when nothing forces a platform, on X when Qt's Wayland
platform is missing, with only Qt's notice of that."""
import argparse
import glob
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))

import weston  # noqa: E402
import xclient  # noqa: E402
from atspi_client import (CELLS, CLUES, AccessibilityBus, EventLog, Window, actions, do_action,  # noqa: E402
                          dump_tree, find_window, press)
from end_to_end_support import RunningProgram, program_lines, with_leak_suppressions  # noqa: E402
from window_lines import Oracle, default_oracle, window_lines  # noqa: E402

from gi.repository import Atspi  # noqa: E402


def changed_cells(before, after):
    return sum(a != b for a, b in zip(before, after))


def as_shown(text):
    """A clue text as a box shows it, with control characters other than tab and the line and paragraph separators as
    spaces; Qt 6.11 gives assistive technology a box's text so, where earlier versions give the text itself."""
    return "".join(" " if (c < " " and c != "\t") or c in "\u2028\u2029" else c for c in text)


def check_clue_texts(window, texts, what):
    """The boxes hold the texts, as AT-SPI reads them."""
    read = window.clue_texts()
    assert read in (texts, [as_shown(text) for text in texts]), f"{what}: {read}, expected {texts}"


def check_start(window):
    """The window as it starts: its role, title, controls, the cells' names and actions, and no focusable cell."""
    assert window.frame.get_role_name() == "frame", window.frame.get_role_name()
    assert window.title() == "Form1", window.title()
    assert (len(window.clues), len(window.cells)) == (CLUES, CELLS), (len(window.clues), len(window.cells))
    names = [c.get_name() for c in window.cells]
    assert names == [f"Cell {i + 1} blank" for i in range(CELLS)], names
    assert {tuple(actions(c)) for c in window.cells} == {("Toggle paint", "Toggle cross")}
    focusable = [c.get_name() for c in window.cells if c.get_state_set().contains(Atspi.StateType.FOCUSABLE)]
    assert not focusable, focusable
    print("\n".join(dump_tree(window.frame)))


def solve_lines(window, log, oracle, title_sent=None):
    """Each line of the table through the window: Clear, the clue texts, the marks, then each Go! press with the cells
    and the title checked against the solver, and the change events of each step against what it changed.
    title_sent(title) gives the title last sent to the compositor, where there is one to ask."""
    line, texts, title = "." * CELLS, ["0"] * CLUES, "Form1"
    for row in window_lines():
        name = row["name"]
        press(window.clear)
        boxes = [f"Clue {n + 1}" for n, text in enumerate(texts) if text != "0"]
        events = log.take(window)
        assert events == (changed_cells(line, "." * CELLS), boxes, False), f"{name}: events of Clear: {events}"
        shown = (window.line(), window.clue_texts(), window.title())
        assert shown == ("." * CELLS, ["0"] * CLUES, title), f"{name}: after Clear: {shown}"

        window.set_clues(row["clues"])
        texts = row["clues"] + ["0"] * (CLUES - len(row["clues"]))
        check_clue_texts(window, texts, f"{name}: clues set")
        window.mark(row["marks"])
        line = row["marks"].ljust(CELLS, ".")
        assert window.line() == line, f"{name}: cells marked: {window.line()}"
        marked = log.take(window)[0]
        assert marked == CELLS - line.count("."), f"{name}: cell name changes of marking: {marked}"
        for n in range(1, row["presses"] + 1):
            solved, solved_title = oracle.solve(line, texts)
            press(window.go)
            # The window's name is its title, and Go! announces it when it changed.
            events = log.take(window)
            expected = (changed_cells(line, solved), [], solved_title != title)
            assert events == expected, f"{name}: events of Go! {n}: {events}, expected {expected}"
            shown = (window.line(), window.title())
            assert shown == (solved, solved_title), f"{name}: after Go! {n}: {shown}, expected {(solved, solved_title)}"
            if title_sent:
                sent = title_sent(solved_title)
                assert sent == solved_title, f"{name}: title sent after Go! {n}: {sent}"
            line, title = solved, solved_title
        check_clue_texts(window, texts, f"{name}: clues after Go!")
        print(f"ok {name}")


def toggle_cells(window, log):
    """A cell's action undoes itself, as a second press of the same button does."""
    press(window.clear)
    log.take(window)
    for action, expected in [("Toggle paint", "#"), ("Toggle paint", "."), ("Toggle cross", "x"),
                             ("Toggle paint", "#"), ("Toggle cross", "x"), ("Toggle cross", ".")]:
        do_action(window.cells[6], action)
        got = (window.line()[6], log.take(window)[0])
        assert got == (expected, 1), f"cell 7 after {action}: {got}, expected {(expected, 1)}"


def work_the_window(program, oracle, title_sent=None):
    window = Window(find_window(program))
    check_start(window)
    log = EventLog()
    solve_lines(window, log, oracle, title_sent)
    toggle_cells(window, log)
    print("\n".join(dump_tree(window.frame)))


def on_x(program, oracle):
    with xclient.XServer() as server, AccessibilityBus(server.display) as bus:
        env = with_leak_suppressions(bus.environment(server.environment()))
        os.environ.update(DISPLAY=server.display, DBUS_SESSION_BUS_ADDRESS=bus.address)
        with RunningProgram(program, server.display, env) as running:
            Atspi.init()
            work_the_window(program, oracle)
            status = running.close()[0]
            assert status == 0, f"exit status after closing the window: {status}"


def on_wayland(program, oracle, xcb_plugin, scratch):
    with AccessibilityBus() as bus:
        os.environ.update(DBUS_SESSION_BUS_ADDRESS=bus.address)
        os.environ.pop("DISPLAY", None)
        Atspi.init()
        forced_onto_wayland(program, oracle, scratch, bus)
        session_start(program, scratch, bus)
        fallback_start(program, xcb_plugin, scratch, bus)


def forced_onto_wayland(program, oracle, scratch, bus):
    """pbn-line forced onto Wayland, worked through AT-SPI; ends when the compositor goes away."""
    started = time.monotonic()
    with weston.Weston(scratch / "forced") as compositor:
        env = with_leak_suppressions(bus.environment(compositor.environment(os.environ)))
        env.update(QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        log = scratch / "forced" / "pbn-line.log"
        process = weston.start(program, env, log)
        requests = weston.WaylandRequests(log)
        try:
            if find_window(program) is None:
                raise RuntimeError(f"pbn-line never showed on the accessibility bus:\n{log.read_text()[-4000:]}")
            assert requests.last_title("Form1") == "Form1", requests.last_title("Form1")
            app_ids = requests.sent("xdg_toplevel", "set_app_id")
            assert app_ids == ['"org.pbn_line.pbn_line"'], app_ids
            work_the_window(program, oracle, requests.last_title)
        finally:
            compositor.stop()
            status = weston.wait_for_exit(process)
    # Qt ends the program itself, with status 1 (Qt 6.4) or 255 (Qt 6.8). Its reading thread and its main thread can
    # both find the connection gone and each print the line before the first exits, so it may come twice.
    print(f"exit status once the compositor is gone: {status}")
    failed = isinstance(status, int) and status > 0
    ending = (failed, sorted(set(requests.other_output())))
    assert ending == (True, [weston.LOST_COMPOSITOR]), f"once the compositor is gone: {ending}"
    print(f"{len(window_lines())} lines solved on Wayland in {time.monotonic() - started:.1f} s")


def session_start(program, scratch, bus):
    """On a Wayland session with nothing forcing a platform, pbn-line opens a native window."""
    with weston.Weston(scratch / "session") as compositor:
        env = with_leak_suppressions(bus.environment(compositor.environment(os.environ)))
        for name in ("QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"):
            env.pop(name, None)
        env.update(XDG_SESSION_TYPE="wayland", WAYLAND_DEBUG="client")
        log = scratch / "session" / "pbn-line.log"
        process = weston.start(program, env, log)
        requests = weston.WaylandRequests(log)
        try:
            sent = requests.last_title("Form1")
            assert sent == "Form1", f"a Wayland session: title sent to the compositor: {sent}"
        finally:
            compositor.stop()
            weston.wait_for_exit(process)


def fallback_start(program, xcb_plugin, scratch, bus):
    """On a Wayland session without Qt's Wayland platform, pbn-line opens its window on X and prints only Qt's notice
    that the Wayland platform is missing: a copy of the program whose qt.conf points Qt at a plugin folder that holds
    only the X platform."""
    copy = scratch / "fallback"
    shutil.rmtree(copy, ignore_errors=True)
    (copy / "plugins" / "platforms").mkdir(parents=True)
    shutil.copy2(program, copy / "pbn-line")
    (copy / "plugins" / "platforms" / os.path.basename(xcb_plugin)).symlink_to(xcb_plugin)
    (copy / "qt.conf").write_text("[Paths]\nPlugins = plugins\n")
    with weston.Weston(scratch / "fallback-weston") as compositor, xclient.XServer() as server:
        env = with_leak_suppressions(bus.environment(compositor.environment(os.environ)))
        for name in ("QT_QPA_PLATFORM", "QT_PLUGIN_PATH", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"):
            env.pop(name, None)
        env.update(XDG_SESSION_TYPE="wayland", DISPLAY=server.display)
        with RunningProgram(str(copy / "pbn-line"), server.display, env, stderr=subprocess.PIPE, text=True) as running:
            status, errors = running.close()
    ending = (status, program_lines(errors))
    assert ending == (0, [weston.MISSING_WAYLAND]), \
        f"a Wayland session without the Wayland platform: exit status and errors {ending}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", help="the pbn-line to run, e.g. build/release/window/pbn-line")
    parser.add_argument("platform", choices=["x", "wayland"])
    parser.add_argument("--oracle", help="solve_line_oracle (default: the one in the program's build tree)")
    parser.add_argument("--xcb-plugin", help="Qt's X platform plugin, libqxcb.so (default: the system's)")
    parser.add_argument("--scratch", help="on Wayland, a folder for the compositors' files and logs "
                        "(default: a temporary one)")
    args = parser.parse_args()
    oracle = Oracle(args.oracle or default_oracle(args.program))
    if args.platform == "x":
        on_x(args.program, oracle)
        return
    xcb_plugin = args.xcb_plugin or next(iter(glob.glob("/usr/lib/*/qt6/plugins/platforms/libqxcb.so")), None)
    if not xcb_plugin:
        parser.error("no libqxcb.so under /usr/lib/*/qt6/plugins/platforms: name it with --xcb-plugin")
    if args.scratch:
        scratch = pathlib.Path(args.scratch).resolve()
        scratch.mkdir(parents=True, exist_ok=True)
        on_wayland(args.program, oracle, xcb_plugin, scratch)
    else:
        with tempfile.TemporaryDirectory(prefix="pbn-line-wayland-") as folder:
            on_wayland(args.program, oracle, xcb_plugin, pathlib.Path(folder))


if __name__ == "__main__":
    main()
