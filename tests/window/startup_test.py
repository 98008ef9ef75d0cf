#!/usr/bin/env python3
"""Starts pbn-line where it cannot start, or on a display whose connection breaks during the start, which must print
what Qt said and end with one line of its own, last, whatever other threads log; with threads logging while Qt
starts, and with Qt's plugin debug output on a good start and a hung X server, where every line must arrive; and on
Xvfb, where its window has an icon."""
import argparse
import atexit
import contextlib
import functools
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))

import weston  # noqa: E402
import xclient  # noqa: E402
from cutting_proxy import AfterBytes, AfterMapWindow, AfterToplevel, CuttingProxy, XDisplayProxy  # noqa: E402
from end_to_end_support import RunningProgram, SessionBus, with_leak_suppressions  # noqa: E402

ICON_SIZES = (16, 22, 24, 32, 48, 64)
# As startup_logger.cpp logs them.
LOGGER_THREADS, LOGGER_LINES = 4, 50000
LOGGER_LINE = re.compile(r"^startup logger thread (\d+) line (\d+) of", re.MULTILINE)
LOST_COMPOSITOR = "The Wayland connection broke. Did the Wayland compositor die?"
LOST_X = re.escape("The X11 connection broke")
# Where a compositor proxy hangs up, in bytes both ways, before the window is on the screen: after some 3,500 bytes
# with Qt 6.4 on weston, some 1,800 with Qt 6.8 and 6.11. At some cuts (500 and 1,300 with Qt 6.8, 300 and 1,000
# with Qt 6.11) Qt waits for ever, in a plain Qt program too, so none lands there.
WAYLAND_CUTS = (1100, 1200, 1600)
# Where an X proxy cuts, in bytes both ways: the server's setup takes some 9,500 and a start some 115,000 (Qt 6.4 and
# 6.8 on Xvfb). Between 10,000 and 20,000 Qt's xcb platform itself crashes, in a plain Qt program too, so no cut
# lands there.
X_CUTS = (2000, 30000, 60000, 100000)
# How often pbn-line starts on a dead display while threads log, each run a new chance for their order to go wrong.
THREAD_RUNS = 20
# How long a start on a hung X server may take to print its first plugin debug line, on a loaded machine.
PLUGIN_DEBUG_LIMIT = 60
SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:")


def unused_display():
    """An X display number that no server holds, kept for this test's life, so that no parallel test's server takes
    it."""
    number, lock = xclient.reserve_display_number(99)
    atexit.register(lock.unlink, missing_ok=True)
    return f":{number}"


def environment(**changes):
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "QT_DEBUG_PLUGINS")}
    env.update(changes)
    return with_leak_suppressions(env)


def start(program, scratch, changes, arguments=()):
    """Starts the program, which must fail at once: exit status 1, nothing on standard output, no core."""
    result = subprocess.run([program, *arguments], env=environment(**changes), cwd=scratch, capture_output=True,
                            text=True, timeout=60)
    assert result.returncode == 1, f"{changes} {arguments}: exit status {result.returncode}, stderr:\n{result.stderr}"
    assert not result.stdout, result.stdout
    assert not [path for path in scratch.iterdir() if path.name.startswith("core")], "a core was dumped"
    return result.stderr


class HangingUpCompositor:
    """A Wayland socket whose compositor takes each connection and closes it at once; ends with the with-block."""

    def __init__(self, runtime, name):
        runtime.mkdir(mode=0o700, exist_ok=True)
        path = runtime / name
        path.unlink(missing_ok=True)
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.bind(str(path))
        self.socket.listen()
        threading.Thread(target=self._hang_up, daemon=True).start()

    def _hang_up(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            connection.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.socket.close()


def check_failures(program, scratch):
    """Wherever it cannot start, Qt's lines come first, as Qt says them, and one line of pbn-line's own comes last:
    the displays that did not answer or whose connection broke, and the reason a plugin did not load, else Qt's
    reason."""
    display, other = unused_display(), ":98765"
    # A socket's path holds at most 107 bytes, which a deep build folder can pass, so the runtime folder is short.
    runtime = pathlib.Path(tempfile.mkdtemp(prefix="pbn-line-runtime-"))
    broken = scratch / "broken-libraries"
    broken.mkdir(exist_ok=True)
    (broken / "libxcb-icccm.so.4").write_bytes(b"")
    try:
        with contextlib.ExitStack() as servers:
            compositor = servers.enter_context(weston.Weston(scratch / "weston"))
            x_server = servers.enter_context(xclient.XServer())
            servers.enter_context(HangingUpCompositor(runtime, "pbn-line-hang-up"))
            to_compositor = compositor.runtime / compositor.socket
            for name, cut in [(limit, functools.partial(AfterBytes, limit)) for limit in WAYLAND_CUTS] + \
                    [("toplevel", AfterToplevel)]:
                servers.enter_context(CuttingProxy(runtime / f"pbn-line-cut-{name}", to_compositor, cut))
            x_cuts = {name: servers.enter_context(XDisplayProxy(x_server.display, cut)).display
                      for name, cut in [(limit, functools.partial(AfterBytes, limit)) for limit in X_CUTS] +
                      [("map", AfterMapWindow)]}
            for changes, arguments, last, said in failures(display, other, runtime, broken, x_cuts):
                lines = start(program, scratch, changes, arguments).splitlines()
                what = f"{changes} {arguments}: stderr was:\n" + "\n".join(lines)
                assert re.fullmatch(f"pbn-line: (?:{last})", lines[-1]), what
                assert [line for line in lines if line.startswith("pbn-line: ")] == lines[-1:], what
                for words in said:
                    assert any(re.search(words, line) for line in lines), f"no {words!r}; {what}"
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def failures(display, other, runtime, broken, x_cuts):
    """The table of failed starts: what the environment and command line change, a pattern for pbn-line's last line,
    and patterns for what Qt must have said."""
    no_wayland = {"WAYLAND_DISPLAY": "pbn-line-none", "XDG_RUNTIME_DIR": str(runtime)}
    on_broken_xcb = {"DISPLAY": display, "LD_LIBRARY_PATH": str(broken)}
    broken_library = re.escape(str(broken / "libxcb-icccm.so.4"))
    no_xcb, no_plugin = 'Could not load the Qt platform plugin "xcb"', "no Qt platform plugin could be initialized"
    on_wayland = {"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": str(runtime)}
    return [
        ({}, (), r"cannot open display \(DISPLAY is not set\)", ["could not connect to display", no_xcb]),
        ({"DISPLAY": display}, (), f'cannot open display "{display}"', [f"display {display}", no_xcb]),
        ({"DISPLAY": other}, ("-display", display), f'cannot open display "{display}"', [f"display {display}"]),
        ({"DISPLAY": display, "QT_QPA_PLATFORM": "wayland"}, ("-platform", "xcb"), f'cannot open display "{display}"',
         [f"display {display}"]),
        (dict(no_wayland, QT_QPA_PLATFORM="wayland"), (), 'cannot open Wayland display "pbn-line-none"',
         ["Failed to create wl_display"]),
        (dict(no_wayland, QT_QPA_PLATFORM="wayland;xcb", DISPLAY=display), (),
         f'cannot open Wayland display "pbn-line-none" or display "{display}"',
         ["Failed to create wl_display", f"display {display}"]),
        ({"QT_QPA_PLATFORM": "bogus"}, (), f"cannot start: .*{no_plugin}.*", ['platform plugin "bogus"']),
        (on_broken_xcb, (), f"cannot start: Cannot load library .*{broken_library}.*", [no_xcb]),
        (dict(on_broken_xcb, QT_DEBUG_PLUGINS="1"), (), f"cannot start: Cannot load library .*{broken_library}.*",
         ["qt.core.plugin.factoryloader: ", "qt.core.library: ", "libxcb-icccm.so.4: file too short", no_xcb]),
        # QT_DEBUG_PLUGINS=0 asks for no debug output, yet the library's reason is still found.
        (dict(on_broken_xcb, QT_DEBUG_PLUGINS="0"), (), f"cannot start: Cannot load library .*{broken_library}.*",
         [no_xcb]),
        # Logging rules that hide Qt's debug output hide the library's reason too, and the line falls back to Qt's,
        # claiming no broken connection.
        (dict(on_broken_xcb, QT_LOGGING_RULES="*.debug=false"), (), f"cannot start: .*{no_plugin}.*", [no_xcb]),
        # Without WAYLAND_DISPLAY, Qt and libwayland try the default socket.
        (on_wayland, (), 'cannot open Wayland display "wayland-0"', ["Failed to create wl_display"]),
        # Both of Qt's platforms failed, each for its own reason, and the line names both: the silent compositor, and
        # the broken library, which nothing but this line reports without QT_DEBUG_PLUGINS.
        (dict(no_wayland, QT_QPA_PLATFORM="wayland;xcb", LD_LIBRARY_PATH=str(broken)), (),
         f'cannot open Wayland display "pbn-line-none"; cannot start: Cannot load library .*{broken_library}.*',
         ["Failed to create wl_display", no_xcb]),
        # Qt 6.4 finds the connection gone and says so; Qt 6.8 finds no shell there and cannot load the platform.
        (dict(no_wayland, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY="pbn-line-hang-up"), (),
         f'cannot start on Wayland display "pbn-line-hang-up": the connection broke|cannot start: .*{no_plugin}.*',
         [f'{re.escape(LOST_COMPOSITOR)}|Could not load the Qt platform plugin "wayland"']),
        # A compositor that hangs up partway through the start, and one that hangs up once the window is made, before
        # the compositor has shown it.
        *[(dict(on_wayland, WAYLAND_DISPLAY=name), (),
           f'cannot start on Wayland display "{name}": the connection broke', [re.escape(LOST_COMPOSITOR)])
          for name in [f"pbn-line-cut-{limit}" for limit in WAYLAND_CUTS] + ["pbn-line-cut-toplevel"]],
        # An X server whose connection breaks partway through the start: while Qt reads the server's setup (Qt says
        # it could not connect), while its xcb platform sets up (Qt says only that the platform did not load), while
        # the window is made, and once it is asked to be mapped, before the server has shown it (Qt says the
        # connection broke).
        ({"DISPLAY": x_cuts[2000]}, (), f'cannot open display "{x_cuts[2000]}"', [f"display {x_cuts[2000]}"]),
        *[({"DISPLAY": x_cuts[limit]}, (), f'cannot start on display "{x_cuts[limit]}": the connection broke', [said])
          for limit, said in ((30000, no_xcb), (60000, LOST_X), (100000, LOST_X), ("map", LOST_X))],
    ]


def sanitizer_runtime(program):
    """The AddressSanitizer runtime that the program is linked with, as a list of its path, or an empty list."""
    needed = subprocess.run(["ldd", program], capture_output=True, text=True, check=True, timeout=20).stdout
    return re.findall(r"^\s*libasan\.so\S* => (\S+)", needed, re.MULTILINE)


def preloading(program, library):
    """The LD_PRELOAD that loads a library into the program; a sanitizer's runtime, which must come first, before it."""
    return " ".join(sanitizer_runtime(program) + [library])


def on_x(program, scratch, changes, ready=lambda errors: True):
    """Runs the program on Xvfb with a private session bus and standard error in a file, closes the window once
    ready(what was written so far) or after a minute, and gives the exit status and standard error."""
    errors_path = scratch / "stderr.txt"
    with xclient.XServer() as server, SessionBus() as bus, open(errors_path, "w") as errors:
        env = environment(**bus.environment(dict(server.environment(), **changes)))
        with RunningProgram(program, server.display, env, cwd=scratch, stderr=errors) as running:
            deadline = time.monotonic() + 60
            while not ready(errors_path.read_text()) and time.monotonic() < deadline:
                time.sleep(0.1)
            status, _ = running.close()
    return status, errors_path.read_text()


def check_logging_threads(program, scratch, logger):
    """Threads that log from before main until after the window opens lose no line, and the program exits as it
    would without them."""
    last = f"line {LOGGER_LINES} of {LOGGER_LINES}"
    status, errors = on_x(program, scratch, {"LD_PRELOAD": preloading(program, logger)},
                          lambda text: text.count(last) == LOGGER_THREADS)
    lines = {thread: [] for thread in range(1, LOGGER_THREADS + 1)}
    for thread, number in LOGGER_LINE.findall(errors):
        lines[int(thread)].append(int(number))
    for thread, numbers in lines.items():
        assert numbers == list(range(1, LOGGER_LINES + 1)), \
            f"thread {thread}: {len(numbers)} of {LOGGER_LINES} lines arrived, in order: {numbers == sorted(numbers)}"
    assert status == 0, f"exit status {status}"
    assert not SANITIZER_REPORT.search(errors), errors[-4000:]


def check_threads_on_dead_display(program, scratch, logger):
    """On a dead display, with threads logging all the while, pbn-line's line is the last, run after run: the thread
    that ends the program holds standard error until it is gone."""
    display = unused_display()
    changes = {"DISPLAY": display, "LD_PRELOAD": preloading(program, logger)}
    failed = []
    for run in range(1, THREAD_RUNS + 1):
        lines = start(program, scratch, changes).splitlines()
        ours = [at for at, line in enumerate(lines) if line.startswith("pbn-line: ")]
        if ours != [len(lines) - 1] or lines[-1] != f'pbn-line: cannot open display "{display}"':
            failed.append(f"run {run}: pbn-line's lines at {ours} of {len(lines)}, the last: {lines[-1]!r}")
    assert not failed, f"{len(failed)} of {THREAD_RUNS} runs did not end with pbn-line's line:\n" + "\n".join(failed)


def check_backtrace(program, scratch):
    """With %{backtrace} in QT_MESSAGE_PATTERN, a message that Qt logs while pbn-line watches shows Qt's frames first,
    as any Qt program shows them, in an optimised build; in a sanitizer's build the sanitizer's and pbn-line's come
    first, so it is not checked there."""
    if sanitizer_runtime(program):
        return
    display = unused_display()
    lines = start(program, scratch, {"DISPLAY": display, "QT_MESSAGE_PATTERN": "%{backtrace depth=2}|%{message}"})
    frames = [line.split("|")[0] for line in lines.splitlines()
              if line.endswith(f"could not connect to display {display}")]
    assert frames and "pbn-line" not in frames[0] and "Xcb" in frames[0], lines


def check_plugin_debug(program, scratch):
    """With Qt's plugin debug output switched on, a good start prints Qt's "loaded library" lines, and a start on an X
    server that never answers prints Qt's lines at once, while the program still waits for the server."""
    status, errors = on_x(program, scratch, {"QT_DEBUG_PLUGINS": "1"})
    assert status == 0, f"exit status {status}:\n{errors}"
    assert re.search(r'^qt\.core\.library: ".*/platforms/libqxcb\.so" loaded library$', errors, re.MULTILINE), errors

    with xclient.XServer() as server:
        server.process.send_signal(signal.SIGSTOP)
        try:
            process = subprocess.Popen([program], env=environment(DISPLAY=server.display, QT_DEBUG_PLUGINS="1"),
                                       cwd=scratch, stderr=subprocess.PIPE, text=True)
            try:
                said = []
                first_library_line = threading.Event()

                def read():
                    for line in process.stderr:
                        said.append(line)
                        if line.startswith("qt.core.library: "):
                            first_library_line.set()
                reader = threading.Thread(target=read, daemon=True)
                reader.start()
                heard = first_library_line.wait(PLUGIN_DEBUG_LIMIT)
                running = process.poll() is None
            finally:
                process.kill()
                process.wait()
        finally:
            server.process.send_signal(signal.SIGCONT)
    assert heard, f"in {PLUGIN_DEBUG_LIMIT} s pbn-line said:\n{''.join(said)}"
    assert running, "pbn-line did not wait for the hung X server"


def check_window_icon(program, scratch):
    """The mapped window carries the icon at every compiled-in size, and neither the icon nor the cell faces made Qt
    load an image-format plugin, which would cost start-up time and memory."""
    with xclient.XServer() as server:
        env = environment(**server.environment())
        env.pop("WAYLAND_DISPLAY", None)
        with RunningProgram(program, server.display, env, cwd=scratch, stderr=subprocess.PIPE, text=True) as running:
            icon = subprocess.run(["xprop", "-display", server.display, "-id", str(running.window), "_NET_WM_ICON"],
                                  capture_output=True, text=True, timeout=20, check=True).stdout
            sizes = tuple(int(width) for width, height in re.findall(r"Icon \((\d+) x (\d+)\)", icon)
                          if width == height)
            assert sorted(sizes) == list(ICON_SIZES), f"the window's _NET_WM_ICON holds {sizes}"
            plugins = {line.split()[-1]
                       for line in pathlib.Path(f"/proc/{running.process.pid}/maps").read_text().splitlines()
                       if "/imageformats/" in line}
            assert not plugins, f"image-format plugins were loaded: {sorted(plugins)}"
            status, errors = running.close()
            assert status == 0, f"exit status {status}:\n{errors}"
            assert "cannot open" not in errors, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", help="the pbn-line to start, e.g. build/release/window/pbn-line")
    parser.add_argument("scratch", nargs="?", help="a folder for the test's files (default: a temporary one)")
    parser.add_argument("logger", nargs="?", help="the startup_logger library to preload (default: the one in the "
                        "program's build tree)")
    args = parser.parse_args()
    program = args.program
    logger = args.logger or str(pathlib.Path(program).resolve().parents[1] / "tests/window/libstartup_logger.so")
    with tempfile.TemporaryDirectory(prefix="pbn-line-startup-") as folder:
        scratch = pathlib.Path(args.scratch or folder)
        scratch.mkdir(parents=True, exist_ok=True)
        check_failures(program, scratch)
        check_threads_on_dead_display(program, scratch, logger)
        check_logging_threads(program, scratch, logger)
        check_backtrace(program, scratch)
        check_plugin_debug(program, scratch)
        check_window_icon(program, scratch)
    print("start-up failures, threads' lines, %{backtrace}, Qt's plugin debug output and the window icon: ok")


if __name__ == "__main__":
    main()
