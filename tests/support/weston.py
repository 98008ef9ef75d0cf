"""weston's headless Wayland compositor for the tests, and the requests that a client's WAYLAND_DEBUG=client log shows
it sent."""
import os
import pathlib
import re
import shutil
import socket
import subprocess
import tempfile
import time

from end_to_end_support import program_lines

# What libwayland's WAYLAND_DEBUG=client prints for a request to the compositor: in Debian 12
#   [1234.567]  -> xdg_toplevel@14.set_title("Form1")
# and in later versions
#   [20:40:26.231328] {Default Queue}  -> xdg_toplevel#16.set_title("Form1")
REQUEST = re.compile(r"^\[[0-9.: ]+\] (?:\{[^}]*\} )? *-> (\w+)[@#]\d+\.(\w+)\((.*)\)$")
LOST_COMPOSITOR = "The Wayland connection broke. Did the Wayland compositor die?"
# What Qt says on a Wayland session when its Wayland platform is not installed.
MISSING_WAYLAND = 'qt.qpa.plugin: Could not find the Qt platform plugin "wayland" in ""'


class Weston:
    """weston on its headless backend, listening on a socket of its own in a private runtime folder; ends with the
    with-block."""

    def __init__(self, scratch):
        # A socket's path holds at most 107 bytes, which a deep build folder can pass, so the runtime folder is short.
        self.runtime = pathlib.Path(tempfile.mkdtemp(prefix="pbn-line-wayland-"))
        scratch.mkdir(parents=True, exist_ok=True)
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
        shutil.rmtree(self.runtime, ignore_errors=True)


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


def start(program, env, log):
    """Starts a program with its standard error going to a log file."""
    with open(log, "wb") as errors:
        return subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=errors)


def wait_for_exit(process, timeout=30):
    """The exit status of a process, or "still running" once the timeout has passed and it was killed."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return "still running"
