#!/usr/bin/env python3
"""Starts pbn-line where it cannot start, which must print what Qt said and end with one line of its own; with a second
thread logging while Qt starts, and with Qt's plugin debug output on a good start and a hung X server, where every
line must arrive; and on Xvfb, where its window has an icon."""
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

import xclient  # noqa: E402
from end_to_end_support import RunningProgram, SessionBus, with_leak_suppressions  # noqa: E402

ICON_SIZES = (16, 22, 24, 32, 48, 64)
LOGGER_LINES = 50000
LOST_COMPOSITOR = "The Wayland connection broke. Did the Wayland compositor die?"
SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:")


def unused_display():
    """An X display number that no server on this machine holds."""
    number = 99
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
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
    the displays that did not answer, else Qt's reason, the reason a plugin did not load included."""
    display, other = unused_display(), ":98765"
    # A socket's path holds at most 107 bytes, which a deep build folder can pass, so the runtime folder is short.
    runtime = pathlib.Path(tempfile.mkdtemp(prefix="pbn-line-runtime-"))
    broken = scratch / "broken-libraries"
    broken.mkdir(exist_ok=True)
    (broken / "libxcb-icccm.so.4").write_bytes(b"")
    no_wayland = {"WAYLAND_DISPLAY": "pbn-line-none", "XDG_RUNTIME_DIR": str(runtime)}
    on_broken_xcb = {"DISPLAY": display, "LD_LIBRARY_PATH": str(broken)}
    broken_library = re.escape(str(broken / "libxcb-icccm.so.4"))
    no_xcb, no_plugin = 'Could not load the Qt platform plugin "xcb"', "no Qt platform plugin could be initialized"
    # What the environment and command line change, a pattern for pbn-line's last line, and patterns for what Qt must
    # have said.
    cases = [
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
        # Qt 6.4 finds the connection gone and says so; Qt 6.8 finds no shell there and cannot load the platform.
        (dict(no_wayland, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY="pbn-line-hang-up"), (),
         f'cannot start on Wayland display "pbn-line-hang-up"|cannot start: .*{no_plugin}.*',
         [f'{re.escape(LOST_COMPOSITOR)}|Could not load the Qt platform plugin "wayland"']),
    ]
    try:
        with HangingUpCompositor(runtime, "pbn-line-hang-up"):
            for changes, arguments, last, said in cases:
                lines = start(program, scratch, changes, arguments).splitlines()
                what = f"{changes} {arguments}: stderr was:\n" + "\n".join(lines)
                assert re.fullmatch(f"pbn-line: (?:{last})", lines[-1]), what
                assert [line for line in lines if line.startswith("pbn-line: ")] == lines[-1:], what
                for words in said:
                    assert any(re.search(words, line) for line in lines), f"no {words!r}; {what}"
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def preloading(program, library):
    """The LD_PRELOAD that loads a library into the program; a sanitizer's runtime, which must come first, before it."""
    needed = subprocess.run(["ldd", program], capture_output=True, text=True, check=True, timeout=20).stdout
    runtime = re.findall(r"^\s*libasan\.so\S* => (\S+)", needed, re.MULTILINE)
    return " ".join(runtime + [library])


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


def check_second_thread(program, scratch, logger):
    """A library that logs from a second thread from before main until after the window opens loses no line, and the
    program exits as it would without it."""
    last = f"startup logger line {LOGGER_LINES} of {LOGGER_LINES}"
    status, errors = on_x(program, scratch, {"LD_PRELOAD": preloading(program, logger)}, lambda text: last in text)
    numbers = [int(number) for number in re.findall(r"^startup logger line (\d+) of", errors, re.MULTILINE)]
    assert numbers == list(range(1, LOGGER_LINES + 1)), f"{len(numbers)} of {LOGGER_LINES} lines arrived, in order: " \
        f"{numbers == sorted(numbers)}"
    assert status == 0, f"exit status {status}"
    assert not SANITIZER_REPORT.search(errors), errors[-4000:]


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
                lines = []
                reader = threading.Thread(target=lambda: lines.extend(process.stderr), daemon=True)
                reader.start()
                time.sleep(5)
                said, running = list(lines), process.poll() is None
            finally:
                process.kill()
                process.wait()
        finally:
            server.process.send_signal(signal.SIGCONT)
    assert running, "pbn-line did not wait for the hung X server"
    assert any(line.startswith("qt.core.library: ") for line in said), f"in 5 s pbn-line said:\n{''.join(said)}"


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
    program, scratch, logger = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
    scratch.mkdir(parents=True, exist_ok=True)
    check_failures(program, scratch)
    check_second_thread(program, scratch, logger)
    check_plugin_debug(program, scratch)
    check_window_icon(program, scratch)
    print("start-up failures, a second thread's lines, Qt's plugin debug output and the window icon: ok")


if __name__ == "__main__":
    main()
