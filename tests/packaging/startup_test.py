#!/usr/bin/env python3
"""Starts pbn-line without a display, which must fail in one clear line, and on Xvfb, where its window has an icon."""
import os
import pathlib
import re
import subprocess
import sys

import xclient
from end_to_end_support import RunningProgram, with_leak_suppressions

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


def check_no_display(program, scratch):
    display = unused_display()
    cases = [
        ({}, "pbn-line: cannot open display (DISPLAY is not set)"),
        ({"DISPLAY": display}, f'pbn-line: cannot open display "{display}"'),
        ({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "pbn-line-none", "XDG_RUNTIME_DIR": str(scratch)},
         'pbn-line: cannot open Wayland display "pbn-line-none"'),
    ]
    for changes, expected in cases:
        result = subprocess.run([program], env=environment(**changes), cwd=scratch, capture_output=True, text=True,
                                timeout=60)
        assert result.returncode == 1, f"{changes}: exit status {result.returncode}, stderr:\n{result.stderr}"
        assert result.stderr == expected + "\n", f"{changes}: stderr was:\n{result.stderr}"
        assert not result.stdout, result.stdout
    assert not [path for path in scratch.iterdir() if path.name.startswith("core")], "a core was dumped"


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
    check_window_icon(program, scratch)
    print("start-up without a display, and the window icon without image-format plugins: ok")


if __name__ == "__main__":
    main()
