#!/usr/bin/env python3
"""Measures pbn-line's start-up under Xvfb against a bare Qt window: time to mapped, start-to-exit and peak memory.

Usage: startup.py PBN_LINE BARE_WINDOW [RUNS]. Each run starts the program, waits for its window to be mapped, asks it
to close as a window manager does and waits for it to exit; the two programs take turns so that both see the same
machine. Prints the medians and pbn-line's ratios to the bare window.
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))
import xclient  # noqa: E402


def run_once(program, server, connection):
    """One start-show-close-exit cycle: (seconds to mapped, seconds to exit, peak resident KiB)."""
    start = time.perf_counter()
    process = subprocess.Popen([program], env=server.environment(), stderr=subprocess.DEVNULL)
    window = connection.wait_for_map(30)
    mapped = time.perf_counter() - start
    if window is None:
        process.kill()
        raise RuntimeError(f"{program} mapped no window")
    connection.request_close(window)
    _, status, usage = os.wait4(process.pid, 0)
    exited = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{program} exited with {process.returncode}")
    return mapped, exited, usage.ru_maxrss


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    programs = {"pbn-line": sys.argv[1], "bare window": sys.argv[2]}
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    results = {name: [] for name in programs}
    with xclient.XServer() as server:
        connection = xclient.Connection(server.display)
        for name, program in programs.items():
            run_once(program, server, connection)  # warms the file cache
        for _ in range(runs):
            for name, program in programs.items():
                results[name].append(run_once(program, server, connection))
        connection.close()

    medians = {name: [statistics.median(column) for column in zip(*rows)] for name, rows in results.items()}
    goals = [1.5, 1.2, 1.15]
    print(f"{runs} runs each, medians")
    print(f"{'':12} {'mapped ms':>10} {'exit ms':>10} {'peak RSS KiB':>13}")
    for name, (mapped, exited, rss) in medians.items():
        print(f"{name:12} {mapped * 1000:10.1f} {exited * 1000:10.1f} {rss:13.0f}")
    ratios = [ours / floor for ours, floor in zip(medians["pbn-line"], medians["bare window"])]
    print(f"{'ratio':12} {ratios[0]:10.2f} {ratios[1]:10.2f} {ratios[2]:13.2f}")
    print(f"{'goal':12} {goals[0]:10.2f} {goals[1]:10.2f} {goals[2]:13.2f}")


if __name__ == "__main__":
    main()
