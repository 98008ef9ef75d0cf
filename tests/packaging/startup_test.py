#!/usr/bin/env python3
"""Starts pbn-line without a display, which must fail in one clear line, with a platform that cannot start, which must
fail saying why, and on Xvfb, where its window has an icon."""
import os
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))

import xclient  # noqa: E402
from end_to_end_support import RunningProgram, with_leak_suppressions  # noqa: E402

ICON_SIZES = (16, 22, 24, 32, 48, 64)


def unused_display():
    """An X display number that no server on this machine holds."""
    number = 99
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


def environment(**changes):
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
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


def check_no_display(program, scratch):
    """Where no display answers, one line names the display that was really tried."""
    display, other = unused_display(), ":98765"
    cases = [
        ({}, (), "pbn-line: cannot open display (DISPLAY is not set)"),
        ({"DISPLAY": display}, (), f'pbn-line: cannot open display "{display}"'),
        ({"DISPLAY": other}, ("-display", display), f'pbn-line: cannot open display "{display}"'),
        ({"DISPLAY": display, "QT_QPA_PLATFORM": "wayland"}, ("-platform", "xcb"),
         f'pbn-line: cannot open display "{display}"'),
        ({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "pbn-line-none", "XDG_RUNTIME_DIR": str(scratch)}, (),
         'pbn-line: cannot open Wayland display "pbn-line-none"'),
    ]
    for changes, arguments, expected in cases:
        stderr = start(program, scratch, changes, arguments)
        assert stderr == expected + "\n", f"{changes} {arguments}: stderr was:\n{stderr}"


def check_other_failures(program, scratch):
    """Any other start-up failure says what Qt said, the reason included, in a few lines; with QT_DEBUG_PLUGINS set,
    in as many as Qt's debug output takes."""
    broken = scratch / "broken-libraries"
    broken.mkdir(exist_ok=True)
    (broken / "libxcb-icccm.so.4").write_bytes(b"")
    display = unused_display()
    on_broken_xcb = {"DISPLAY": display, "LD_LIBRARY_PATH": str(broken)}
    broken_first = f'pbn-line: cannot start on display "{display}"; Qt said:'
    broken_reasons = [f"{broken}/libxcb-icccm.so.4", 'Could not load the Qt platform plugin "xcb"']
    cases = [
        ({"QT_QPA_PLATFORM": "bogus"}, 'pbn-line: cannot start on display of platform "bogus"; Qt said:',
         ['Could not find the Qt platform plugin "bogus"'], 8),
        (on_broken_xcb, broken_first, broken_reasons, 8),
        (dict(on_broken_xcb, QT_DEBUG_PLUGINS="1"), broken_first, broken_reasons, None),
    ]
    for changes, first, reasons, most_lines in cases:
        lines = start(program, scratch, changes).splitlines()
        assert lines[0] == first, f"{changes}: stderr was:\n" + "\n".join(lines)
        assert 2 <= len(lines) <= (most_lines or len(lines)), f"{changes}: {len(lines)} lines:\n" + "\n".join(lines)
        for reason in reasons:
            assert any(reason in line for line in lines[1:]), f"{changes}: no {reason!r} in:\n" + "\n".join(lines)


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
    program, scratch = sys.argv[1], pathlib.Path(sys.argv[2])
    scratch.mkdir(parents=True, exist_ok=True)
    check_no_display(program, scratch)
    check_other_failures(program, scratch)
    check_window_icon(program, scratch)
    print("start-up without a display or with a broken platform, and the window icon without image-format plugins: ok")


if __name__ == "__main__":
    main()
