#!/usr/bin/env python3
"""Measures pbn-line's start-up under Xvfb against two floors: time to mapped, to first paint, to exit; peak memory.

Usage: startup.py PBN_LINE TEXT_WINDOW BARE_WINDOW [RUNS]. TEXT_WINDOW is the fair floor, the bare window plus one bold
text box and one button; BARE_WINDOW draws no text at all. Each run starts a program, waits for its window to be mapped
and then to draw into itself for the first time, asks it to close as a window manager does and waits for it to exit.
The first paint is seen from outside the program, through the X server's DAMAGE extension, which reports the first
drawing into the window as the server carries it out. The programs take turns, one run each per round, so that all see
the same machine, with one private session bus for all runs, as on a desktop.

Prints the medians, then for each measure the median of the per-round ratios of pbn-line to each floor with a 95%
confidence interval for that median, taken from the order statistics of the ratios (so it assumes nothing about their
distribution). Exits with status 1 only when the interval for a ratio to the text floor lies wholly above its goal,
that is when the runs show with 95% confidence that pbn-line misses the goal; an interval that holds the goal is
reported as undecided and passes. Needs python3-xlib; takes its helpers from tests/support.
"""
import math
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "support"))

import xclient  # noqa: E402
from end_to_end_support import SessionBus  # noqa: E402

MEASURES = ["mapped ms", "painted ms", "exit ms", "peak RSS KiB"]
# The most that pbn-line may take, as a multiple of the text floor, for each measure.
GOALS = [1.05, 1.05, 1.05, 1.03]
CONFIDENCE = 0.95


def median_interval(values, confidence=CONFIDENCE):
    """A confidence interval for the median of the population the values were drawn from: the k-th smallest and k-th
    largest value, for the largest k at which the median lies outside them with probability at most 1 - confidence.
    That probability is twice the chance of at most k - 1 heads in len(values) fair coin tosses. Gives (-inf, inf) when
    there are too few values for any k."""
    ordered = sorted(values)
    n = len(ordered)
    k, tail = 0, 0.0
    while k < n // 2:
        tail += math.comb(n, k) / 2**n
        if 2 * tail > 1 - confidence:
            break
        k += 1
    if k == 0:
        return -math.inf, math.inf
    return ordered[k - 1], ordered[n - k]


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
            run_once(program, env, connection)  # not counted: the counted runs find libraries and fonts in the cache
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
    print(f"median ratio per round, with its {CONFIDENCE:.0%} confidence interval")
    missed = []
    for floor in ["text floor", "bare floor"]:
        print(f"to {floor}")
        for index, measure in enumerate(MEASURES):
            ratios = [ours[index] / theirs[index] for ours, theirs in zip(results["pbn-line"], results[floor])]
            low, high = median_interval(ratios)
            line = f"  {measure:14}{statistics.median(ratios):8.3f}  [{low:.3f}, {high:.3f}]"
            if floor == "text floor":
                goal = GOALS[index]
                verdict = "missed" if low > goal else "met" if high <= goal else "undecided"
                line += f"  goal {goal:.2f}: {verdict}"
                if verdict == "missed":
                    missed.append(measure)
            print(line)
    if missed:
        print(f"missed the goal for: {', '.join(missed)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
