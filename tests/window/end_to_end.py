#!/usr/bin/env python3
"""Runs the real pbn-line under Xvfb the way a person would: types clues, marks cells, clicks Go! and Clear, closes it."""
import os
import sys
import time

import xclient
from xclient import xdotool
from end_to_end_support import (CELL_SIDE, FIRST_CELL_LEFT, Checks, RunningProgram, centre_of_cell,
                                with_leak_suppressions)

BLACK, WHITE, GREY = (0, 0, 0), (255, 255, 255), (128, 128, 128)
CELLS = 15


def title(display, window):
    return xdotool(display, "getwindowname", window)


def wait_for_title(display, window, old, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        now = title(display, window)
        if now != old:
            return now
        time.sleep(0.05)
    return old


def screenshot(display, window):
    """A picture of the window as the screen shows it, in RGB."""
    geometry = dict(line.split("=") for line in xdotool(display, "getwindowgeometry", "--shell", window).split())
    left, top = int(geometry["X"]), int(geometry["Y"])
    box = (left, top, left + int(geometry["WIDTH"]), top + int(geometry["HEIGHT"]))
    return xclient.screenshot(display, box)


def cell_faces(picture):
    """Reads every cell's face from its pixels: '.' blank, '#' painted, 'x' crossed, '?' anything else."""
    line = ""
    for i in range(CELLS):
        left = FIRST_CELL_LEFT + CELL_SIDE * i
        def at(x, y):
            return picture.getpixel((left + x, y))
        grid = all(at(CELL_SIDE - 1, y) == BLACK and at(y, CELL_SIDE - 1) == BLACK for y in range(CELL_SIDE))
        inside, centre = at(3, 3), at(9, 9)
        if not grid:
            line += "?"
        elif inside == GREY and centre == GREY:
            line += "#"
        elif inside == WHITE and centre == WHITE:
            line += "."
        elif inside == WHITE and centre == BLACK:
            line += "x"
        else:
            line += "?"
    return line


def wait_for_faces(display, window, expected, timeout=10):
    """Screenshots the window until its cells show the expected faces or the timeout ends; returns the last picture."""
    deadline = time.monotonic() + timeout
    while True:
        picture = screenshot(display, window)
        if cell_faces(picture) == expected or time.monotonic() > deadline:
            return picture
        time.sleep(0.1)


def main():
    program, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    checks = Checks()
    with xclient.XServer() as server:
        display = server.display
        env = with_leak_suppressions(server.environment())
        with RunningProgram(program, display, env) as running:
            window = running.window
            checks.equal("title at start", title(display, window), "Form1")
            checks.equal("faces at start", cell_faces(wait_for_faces(display, window, "." * CELLS)), "." * CELLS)

            xdotool(display, "windowfocus", "--sync", window)
            xdotool(display, "key", "--clearmodifiers", "ctrl+a")
            xdotool(display, "type", "--delay", "20", "8")
            # The second box keeps only "00" of "005", so it holds no clue; a 5 there would change every result below.
            xdotool(display, "key", "Tab")
            xdotool(display, "type", "--delay", "20", "005")

            def press(cell, button, repeat=1):
                x, y = centre_of_cell(cell)
                xdotool(display, "mousemove", "--window", window, x, y)
                xdotool(display, "click", "--repeat", repeat, "--delay", 60, button)

            press(8, 3)
            press(9, 1)
            press(12, 1, repeat=2)  # a double click paints once
            press(13, 2)            # the middle button marks nothing
            press(14, 3, repeat=2)  # a right double click crosses once
            # Two separate presses, painting and blanking; the middle press between them marks nothing and keeps the
            # second left press from completing a double click.
            press(4, 1)
            press(4, 2)
            press(4, 1)
            marked = "........x#..#.x"
            checks.equal("faces after marking", cell_faces(wait_for_faces(display, window, marked)), marked)

            def click(x, y):
                xdotool(display, "mousemove", "--window", window, x, y)
                xdotool(display, "click", 1)

            click(184, 40)  # Go!
            first_title = ": 2" * 8 + ": 0: 1:-1:-1: 1:-1: 0"
            checks.equal("title after Go!", wait_for_title(display, window, "Form1"), first_title)
            solved = wait_for_faces(display, window, "########x#..#.x")
            solved.save(os.path.join(out_dir, "solved.png"))
            checks.equal("faces after Go!", cell_faces(solved), "########x#..#.x")

            click(184, 40)
            checks.equal("title after a second Go!", wait_for_title(display, window, first_title),
                         ": 1" * 7 + ": 2: 0: 1:-1:-1: 1:-1: 0")
            again = ".......#......."
            checks.equal("faces after a second Go!", cell_faces(wait_for_faces(display, window, again)), again)

            click(264, 40)  # Clear
            checks.equal("faces after Clear", cell_faces(wait_for_faces(display, window, "." * CELLS)), "." * CELLS)
            checks.equal("title after Clear", title(display, window), ": 1" * 7 + ": 2: 0: 1:-1:-1: 1:-1: 0")

            checks.equal("exit status after closing the window", running.close()[0], 0)
    return checks.report()


if __name__ == "__main__":
    sys.exit(main())
