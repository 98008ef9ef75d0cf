#!/usr/bin/env python3
"""Measures pbn-line's start-up under Xvfb against two floors: time to mapped, to first paint and to exit, and peak memory.

Usage: startup.py PBN_LINE TEXT_WINDOW BARE_WINDOW [RUNS]. TEXT_WINDOW is the fair floor, the bare window plus one bold
text box and one button; BARE_WINDOW draws no text at all. Each run starts a program, waits for its window to be mapped
and then to draw into itself for the first time, asks it to close as a window manager does and waits for it to exit.
The first paint is seen from outside the program, through the X server's DAMAGE extension, which reports the first
drawing into the window as the server carries it out. The programs take turns so that all see the same machine, with
one private session bus for all runs, as on a desktop. Prints the medians and pbn-line's ratios to each floor, and exits
with status 1 when a ratio to the text floor misses its goal.
"""
import os
import statistics
import subprocess
import sys
import time

import xclient
from end_to_end_support import SessionBus

MEASURES = ["mapped ms", "painted ms", "exit ms", "peak RSS KiB"]
# The most that pbn-line may take, as a multiple of the text floor, for each measure.
GOALS = [1.05, 1.05, 1.05, 1.03]


def run_once(program, env, connection):
    """One start-show-close-exit cycle: seconds to mapped, to first paint and to exit, and peak resident KiB."""
    start = time.perf_counter()
    process = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
    window = connection.wait_for_map(30)
    mapped = time.perf_counter() - start
    painted = connection.wait_for_first_paint(window, 30) if window else None
    if painted is None:
        process.kill()
        process.wait()
        raise RuntimeError(f"{program} mapped no window or never drew into it")
    connection.request_close(window)
    _, status, usage = os.wait4(process.pid, 0)
    exited = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{program} exited with {process.returncode}")
    return mapped, painted - start, exited, usage.ru_maxrss


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    programs = {"pbn-line": sys.argv[1], "text floor": sys.argv[2], "bare floor": sys.argv[3]}
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 51
    results = {name: [] for name in programs}
    with xclient.XServer() as server, SessionBus() as bus:
        env = bus.environment(server.environment())
        connection = xclient.Connection(server.display)
        connection.watch_paints()
        for program in programs.values():
            run_once(program, env, connection)  # warms the file cache and starts the accessibility bus
        for _ in range(runs):
            for name, program in programs.items():
                results[name].append(run_once(program, env, connection))
        connection.close()

    medians = {name: [statistics.median(column) for column in zip(*rows)] for name, rows in results.items()}
    scales = [1000, 1000, 1000, 1]
    print(f"{runs} runs each, medians")
    print(f"{'':16}" + "".join(f"{measure:>14}" for measure in MEASURES))
    for name, values in medians.items():
        print(f"{name:16}" + "".join(f"{value * scale:14.1f}" for value, scale in zip(values, scales)))
    missed = []
    for floor in ["text floor", "bare floor"]:
        ratios = [ours / theirs for ours, theirs in zip(medians["pbn-line"], medians[floor])]
        print(f"{'to ' + floor:16}" + "".join(f"{ratio:14.3f}" for ratio in ratios))
        if floor == "text floor":
            missed = [measure for measure, ratio, goal in zip(MEASURES, ratios, GOALS) if ratio > goal]
    print(f"{'goal to text':16}" + "".join(f"{goal:14.2f}" for goal in GOALS))
    if missed:
        print(f"missed the goal for: {', '.join(missed)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
