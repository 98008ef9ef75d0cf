#!/usr/bin/env python3
"""Runs the real pbn-line on a Wayland compositor, weston's headless one, where no input can be injected, and works it
through AT-SPI: sets clue texts, marks cells, presses Go! and Clear, and checks the cells and the title against
SolveLine for a table of lines, and the title and app id that reach the compositor. Then checks how the program starts
on a Wayland session: natively when nothing forces a platform, on X when Qt's Wayland platform is missing, quietly.

Usage: wayland_end_to_end.py PROGRAM ORACLE SCRATCH, where ORACLE is solve_line_oracle.
"""
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import time

from atspi_client import CELLS, CLUES, LINES, AccessibilityBus, Window, find_window, press
from end_to_end_support import Checks, RunningProgram, program_lines, with_leak_suppressions
import xclient

from gi.repository import Atspi

# What libwayland's WAYLAND_DEBUG=client prints for a request to the compositor: in Debian 12
#   [1234.567]  -> xdg_toplevel@14.set_title("Form1")
# and in later versions
#   [20:40:26.231328] {Default Queue}  -> xdg_toplevel#16.set_title("Form1")
REQUEST = re.compile(r"^\[[0-9.: ]+\] (?:\{[^}]*\} )? *-> (\w+)[@#]\d+\.(\w+)\((.*)\)$")
LOST_COMPOSITOR = "The Wayland connection broke. Did the Wayland compositor die?"
MISSING_WAYLAND = 'qt.qpa.plugin: Could not find the Qt platform plugin "wayland" in ""'


class Weston:
    """weston on its headless backend, listening on a socket of its own in a private runtime folder; ends with the
    with-block."""

    def __init__(self, scratch):
        self.runtime = scratch / "runtime"
        shutil.rmtree(self.runtime, ignore_errors=True)
        self.runtime.mkdir(mode=0o700, parents=True)
        self.socket = f"pbn-line-{os.getpid()}"
        # weston 10 names its backends by module, later versions by a short name.
        usage = subprocess.run(["weston", "--help"], capture_output=True, text=True, timeout=20).stdout
        backend = "headless-backend.so" if "headless-backend.so" in usage else "headless"
        self.log = scratch / "weston.log"
        env = dict(os.environ, XDG_RUNTIME_DIR=str(self.runtime))
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"):
            env.pop(name, None)
        self.process = subprocess.Popen(
            ["weston", f"--backend={backend}", f"--socket={self.socket}", "--no-config", "--idle-time=0",
             f"--log={self.log}"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not self._listening():
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.__exit__()
                raise RuntimeError(f"weston did not start:\n{self.log.read_text() if self.log.exists() else ''}")
            time.sleep(0.05)

    def _listening(self):
        with socket.socket(socket.AF_UNIX) as client:
            try:
                client.connect(str(self.runtime / self.socket))
                return True
            except OSError:
                return False

    def environment(self, env):
        """The environment for a Wayland client of this compositor."""
        env = dict(env, XDG_RUNTIME_DIR=str(self.runtime), WAYLAND_DISPLAY=self.socket)
        env.pop("DISPLAY", None)
        return env

    def __enter__(self):
        return self

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def __exit__(self, *exc):
        self.stop()


class WaylandRequests:
    """The requests that pbn-line's WAYLAND_DEBUG=client output, which goes to standard error, shows it sent."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        return self.path.read_text(errors="replace").splitlines()

    def sent(self, interface, request):
        """The arguments of every such request sent so far, in order."""
        found = []
        for line in self.lines():
            match = REQUEST.match(line)
            if match and match.group(1, 2) == (interface, request):
                found.append(match.group(3))
        return found

    def last_title(self, expected, timeout=10):
        """The title last sent to the compositor, once it is the expected one or the timeout has passed."""
        deadline = time.monotonic() + timeout
        while True:
            titles = self.sent("xdg_toplevel", "set_title")
            last = titles[-1] if titles else None
            if last == f'"{expected}"' or time.monotonic() > deadline:
                return last and last.strip('"')
            time.sleep(0.05)

    def other_output(self):
        """What the program wrote to standard error besides the protocol log."""
        return program_lines("\n".join(line for line in self.lines() if not line.startswith("[")))


def solve(oracle, line, clue_texts):
    """The marks and title that SolveLine gives for a line and the clue texts the window shows."""
    result = subprocess.run([oracle], input="\t".join([line, *clue_texts]) + "\n", capture_output=True, text=True,
                            check=True, timeout=20)
    solved, title = result.stdout.rstrip("\n").split("\t")
    return solved, title


def start(program, env, log):
    with open(log, "wb") as errors:
        return subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=errors)


def wait_for_exit(process, timeout=30):
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return "still running"


def solve_lines(program, oracle, scratch, bus, checks):
    """pbn-line forced onto Wayland, worked through AT-SPI; ends when the compositor goes away."""
    started = time.monotonic()
    with Weston(scratch / "forced") as weston:
        env = with_leak_suppressions(bus.environment(weston.environment(os.environ)))
        env.update(QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        log = scratch / "forced" / "pbn-line.log"
        process = start(program, env, log)
        requests = WaylandRequests(log)
        try:
            frame = find_window(program)
            if frame is None:
                raise RuntimeError(f"pbn-line never showed on the accessibility bus:\n{log.read_text()[-4000:]}")
            window = Window(frame)
            checks.equal("title at start", (window.title(), requests.last_title("Form1")), ("Form1", "Form1"))
            checks.equal("app id sent", requests.sent("xdg_toplevel", "set_app_id"), ['"org.pbn_line.pbn_line"'])
            checks.equal("objects in the window", (len(window.clues), len(window.cells)), (CLUES, CELLS))
            title = "Form1"
            for name, clues, marks, presses in LINES:
                press(window.clear)
                checks.equal(f"{name}: after Clear", (window.line(), window.clue_texts(), window.title()),
                             ("." * CELLS, ["0"] * CLUES, title))
                window.set_clues(clues)
                texts = window.clue_texts()
                checks.equal(f"{name}: clue texts", texts, clues + ["0"] * (CLUES - len(clues)))
                window.mark(marks)
                line = window.line()
                checks.equal(f"{name}: cells marked", line, marks.ljust(CELLS, "."))
                for n in range(1, len(presses) + 1):
                    press(window.go)
                    line, title = solve(oracle, line, texts)
                    checks.equal(f"{name}: cells and title after Go! {n}", (window.line(), window.title()),
                                 (line, title))
                    checks.equal(f"{name}: title sent after Go! {n}", requests.last_title(title), title)
        finally:
            weston.stop()
            status = wait_for_exit(process)
    # Qt ends the program itself, with status 1 (Qt 6.4) or 255 (Qt 6.8). Its reading thread and its main thread can
    # both find the connection gone and each print the line before the first exits, so it may come twice.
    print(f"exit status once the compositor is gone: {status}")
    failed = isinstance(status, int) and status > 0
    checks.equal("a failure status and Qt's one line once the compositor is gone",
                 (failed, sorted(set(requests.other_output()))), (True, [LOST_COMPOSITOR]))
    print(f"{len(LINES)} lines solved on Wayland in {time.monotonic() - started:.1f} s")


def session_start(program, scratch, bus, checks):
    """On a Wayland session with nothing forcing a platform, pbn-line opens a native window."""
    with Weston(scratch / "session") as weston:
        env = with_leak_suppressions(bus.environment(weston.environment(os.environ)))
        for name in ("QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"):
            env.pop(name, None)
        env.update(XDG_SESSION_TYPE="wayland", WAYLAND_DEBUG="client")
        log = scratch / "session" / "pbn-line.log"
        process = start(program, env, log)
        requests = WaylandRequests(log)
        try:
            checks.equal("a Wayland session: title sent to the compositor", requests.last_title("Form1"), "Form1")
        finally:
            weston.stop()
            wait_for_exit(process)


def fallback_start(program, xcb_plugin, scratch, bus, checks):
    """On a Wayland session without Qt's Wayland platform, pbn-line opens its window on X and prints only Qt's notice
    that the Wayland platform is missing: a copy of the program whose qt.conf points Qt at a plugin folder that holds
    only the X platform."""
    copy = scratch / "fallback"
    shutil.rmtree(copy, ignore_errors=True)
    (copy / "plugins" / "platforms").mkdir(parents=True)
    shutil.copy2(program, copy / "pbn-line")
    (copy / "plugins" / "platforms" / os.path.basename(xcb_plugin)).symlink_to(xcb_plugin)
    (copy / "qt.conf").write_text("[Paths]\nPlugins = plugins\n")
    with Weston(scratch / "fallback-weston") as weston, xclient.XServer() as server:
        env = with_leak_suppressions(bus.environment(weston.environment(os.environ)))
        for name in ("QT_QPA_PLATFORM", "QT_PLUGIN_PATH", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"):
            env.pop(name, None)
        env.update(XDG_SESSION_TYPE="wayland", DISPLAY=server.display)
        with RunningProgram(str(copy / "pbn-line"), server.display, env, stderr=subprocess.PIPE, text=True) as running:
            status, errors = running.close()
    checks.equal("a Wayland session without the Wayland platform: the window on X, exit status and standard error",
                 (status, program_lines(errors)), (0, [MISSING_WAYLAND]))


def main():
    program, oracle, xcb_plugin = sys.argv[1:4]
    scratch = pathlib.Path(sys.argv[4]).resolve()
    scratch.mkdir(parents=True, exist_ok=True)
    checks = Checks()
    with AccessibilityBus() as bus:
        os.environ.update(DBUS_SESSION_BUS_ADDRESS=bus.address)
        os.environ.pop("DISPLAY", None)
        Atspi.init()
        solve_lines(program, oracle, scratch, bus, checks)
        session_start(program, scratch, bus, checks)
        fallback_start(program, xcb_plugin, scratch, bus, checks)
    return checks.report()


if __name__ == "__main__":
    sys.exit(main())
