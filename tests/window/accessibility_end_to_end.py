#!/usr/bin/env python3
"""Runs the real pbn-line under Xvfb with a private accessibility bus and works it only through AT-SPI, the way a screen
reader does: sets clue texts, marks cells and presses Go! and Clear through their accessible interfaces, then reads the
cells' marks and the window's title back from the accessible tree and counts the change events the window sent."""
import os
import sys

import xclient
from atspi_client import (CELLS, CLUES, LINES, AccessibilityBus, EventLog, Window, actions, do_action, dump_tree,
                          find_window, press)
from end_to_end_support import Checks, RunningProgram, with_leak_suppressions

from gi.repository import Atspi


def changed_cells(before, after):
    return sum(a != b for a, b in zip(before, after))


def run(program, checks):
    window = Window(find_window(program))
    checks.equal("window role", window.frame.get_role_name(), "frame")
    checks.equal("title at start", window.title(), "Form1")
    checks.equal("objects in the window", (len(window.clues), len(window.cells)), (CLUES, CELLS))
    checks.equal("cell names at start", [c.get_name() for c in window.cells],
                 [f"Cell {i + 1} blank" for i in range(CELLS)])
    checks.equal("cell actions", {tuple(actions(c)) for c in window.cells}, {("Toggle paint", "Toggle cross")})
    checks.equal("focusable cells", [c.get_name() for c in window.cells
                                     if c.get_state_set().contains(Atspi.StateType.FOCUSABLE)], [])
    print("\n".join(dump_tree(window.frame)))

    log = EventLog()
    line = "." * CELLS
    texts = ["0"] * CLUES
    shown_title = "Form1"
    for name, clues, marks, presses in LINES:
        press(window.clear)
        changed = changed_cells(line, "." * CELLS)
        boxes = [f"Clue {n + 1}" for n, text in enumerate(texts) if text != "0"]
        checks.equal(f"{name}: events of Clear", log.take(window), (changed, boxes, False))
        checks.equal(f"{name}: cells after Clear", window.line(), "." * CELLS)
        checks.equal(f"{name}: clues after Clear", window.clue_texts(), ["0"] * CLUES)

        window.set_clues(clues)
        texts = clues + ["0"] * (CLUES - len(clues))
        checks.equal(f"{name}: clues set", window.clue_texts(), texts)
        window.mark(marks)
        line = marks.ljust(CELLS, ".")
        checks.equal(f"{name}: cells marked", window.line(), line)
        checks.equal(f"{name}: events of marking", log.take(window)[0], CELLS - line.count("."))
        for n, (solved, title) in enumerate(presses, 1):
            press(window.go)
            # The window's name is its title, and Go! announces it when it changed.
            checks.equal(f"{name}: events of Go! {n}", log.take(window),
                         (changed_cells(line, solved), [], title != shown_title))
            shown_title = title
            checks.equal(f"{name}: cells after Go! {n}", window.line(), solved)
            checks.equal(f"{name}: title after Go! {n}", window.title(), title)
            line = solved
        checks.equal(f"{name}: clues after Go!", window.clue_texts(), texts)

    # A cell's action undoes itself, as a second press of the same button does.
    press(window.clear)
    log.take(window)
    for action, expected in [("Toggle paint", "#"), ("Toggle paint", "."), ("Toggle cross", "x"),
                             ("Toggle paint", "#"), ("Toggle cross", "x"), ("Toggle cross", ".")]:
        do_action(window.cells[6], action)
        checks.equal(f"cell 7 after {action}", (window.line()[6], log.take(window)[0]), (expected, 1))
    print("\n".join(dump_tree(window.frame)))


def main():
    program = sys.argv[1]
    checks = Checks()
    with xclient.XServer() as server, AccessibilityBus(server.display) as bus:
        env = with_leak_suppressions(bus.environment(server.environment()))
        os.environ.update(DISPLAY=server.display, DBUS_SESSION_BUS_ADDRESS=bus.address)
        with RunningProgram(program, server.display, env) as running:
            Atspi.init()
            run(program, checks)
            checks.equal("exit status after closing the window", running.close()[0], 0)
    return checks.report()


if __name__ == "__main__":
    sys.exit(main())
