#!/usr/bin/env python3
"""Runs the real pbn-line under Xvfb the way a person would: types clues, marks cells, clicks Go! and Clear, closes it,
and checks the cells' faces on the screen and the title against the solver."""
import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))

import xclient  # noqa: E402
from xclient import xdotool  # noqa: E402
from end_to_end_support import (CELL_SIDE, FIRST_CELL_LEFT, RunningProgram, centre_of_cell,  # noqa: E402
                                with_leak_suppressions)
from window_lines import Oracle, default_oracle  # noqa: E402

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


def run(program, oracle, out_dir):
    with xclient.XServer() as server:
        display = server.display
        env = with_leak_suppressions(server.environment())
        with RunningProgram(program, display, env) as running:
            window = running.window
            assert title(display, window) == "Form1", title(display, window)
            faces = cell_faces(wait_for_faces(display, window, "." * CELLS))
            assert faces == "." * CELLS, f"faces at start: {faces}"

            xdotool(display, "windowfocus", "--sync", window)
            xdotool(display, "key", "--clearmodifiers", "ctrl+a")
            xdotool(display, "type", "--delay", "20", "8")
            # The second box keeps only "00" of "005", so it holds no clue; a 5 there would change every result below.
            xdotool(display, "key", "Tab")
            xdotool(display, "type", "--delay", "20", "005")
            clues = ["8", "00"]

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
            faces = cell_faces(wait_for_faces(display, window, marked))
            assert faces == marked, f"faces after marking: {faces}"

            # Two quick presses a few pixels apart across the border of cells 4 and 5, which Qt takes for a double
            # click: both cells count, painted by the first pair and blanked by the second.
            border = FIRST_CELL_LEFT + CELL_SIDE * 5
            across = ["mousemove", "--window", window, border - 2, 9, "click", 1,
                      "mousemove", "--window", window, border + 1, 9, "click", 1]
            xdotool(display, *across)
            both = "....##..x#..#.x"
            faces = cell_faces(wait_for_faces(display, window, both))
            assert faces == both, f"faces after quick presses across a border: {faces}"
            xdotool(display, *across)
            faces = cell_faces(wait_for_faces(display, window, marked))
            assert faces == marked, f"faces after those presses again: {faces}"

            def click(x, y):
                xdotool(display, "mousemove", "--window", window, x, y)
                xdotool(display, "click", 1)

            solved, solved_title = oracle.solve(marked, clues)
            click(184, 40)  # Go!
            shown_title = wait_for_title(display, window, "Form1")
            assert shown_title == solved_title, f"title after Go!: {shown_title}, expected {solved_title}"
            picture = wait_for_faces(display, window, solved)
            picture.save(os.path.join(out_dir, "solved.png"))
            assert cell_faces(picture) == solved, f"faces after Go!: {cell_faces(picture)}, expected {solved}"

            again, again_title = oracle.solve(solved, clues)
            click(184, 40)
            shown_title = wait_for_title(display, window, solved_title)
            assert shown_title == again_title, f"title after a second Go!: {shown_title}, expected {again_title}"
            faces = cell_faces(wait_for_faces(display, window, again))
            assert faces == again, f"faces after a second Go!: {faces}, expected {again}"

            click(264, 40)  # Clear
            faces = cell_faces(wait_for_faces(display, window, "." * CELLS))
            assert faces == "." * CELLS, f"faces after Clear: {faces}"
            assert title(display, window) == again_title, f"title after Clear: {title(display, window)}"

            # A key between two quick presses on one cell makes them two presses, though Qt pairs them into a double
            # click: cross cell 4, press Space on Go! (which keeps the cross) and press cell 4 again at once.
            xdotool(display, "key", "shift+Tab")
            x, y = centre_of_cell(4)
            xdotool(display, "mousemove", "--window", window, x, y, "click", 3, "key", "space", "click", 3)
            _, crossed_title = oracle.solve("....x" + "." * (CELLS - 5), ["0"])
            shown_title = wait_for_title(display, window, again_title)
            assert shown_title == crossed_title, f"title after Space on Go!: {shown_title}, expected {crossed_title}"
            faces = cell_faces(wait_for_faces(display, window, "." * CELLS))
            assert faces == "." * CELLS, f"faces after a press, Space on Go! and a quick press: {faces}"
            # So do a key typed into Clue 1 (Tab from Go! passes Clear and wraps to it) and a press outside the window.
            xdotool(display, "key", "Tab", "Tab")
            for between, steps in [("a key typed", ["key", "5"]),
                                   ("a press outside", ["mousemove", "--window", window, x, y + 80, "click", 1,
                                                        "mousemove", "--window", window, x, y])]:
                xdotool(display, "mousemove", "--window", window, x, y, "click", 1, *steps, "click", 1)
                faces = cell_faces(wait_for_faces(display, window, "." * CELLS))
                assert faces == "." * CELLS, f"faces after a press, {between} and a quick press: {faces}"

            status = running.close()[0]
            assert status == 0, f"exit status after closing the window: {status}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", help="the pbn-line to run, e.g. build/release/window/pbn-line")
    parser.add_argument("--oracle", help="solve_line_oracle (default: the one in the program's build tree)")
    parser.add_argument("--scratch", help="a folder for the screenshot solved.png (default: a temporary one)")
    args = parser.parse_args()
    oracle = Oracle(args.oracle or default_oracle(args.program))
    if args.scratch:
        os.makedirs(args.scratch, exist_ok=True)
        run(args.program, oracle, args.scratch)
    else:
        with tempfile.TemporaryDirectory(prefix="pbn-line-end-to-end-") as folder:
            run(args.program, oracle, folder)


if __name__ == "__main__":
    main()
