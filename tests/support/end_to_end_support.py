"""What the end-to-end tests and the start-up benchmark share: the environment a sanitizer build of pbn-line needs, a
private session bus, where the window's cells are, and pbn-line running on an X server until its window is closed."""
import os
import select
import subprocess

import xclient

LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan_suppressions.txt")
# Where the window's cells are: a row of 19-pixel squares along its top edge, the first at x = 180.
FIRST_CELL_LEFT, CELL_SIDE = 180, 19


def centre_of_cell(i):
    """The window coordinates of the middle of cell i, counted from 0."""
    return FIRST_CELL_LEFT + CELL_SIDE * i + CELL_SIDE // 2, CELL_SIDE // 2


def with_leak_suppressions(env):
    """The environment with LeakSanitizer told about the leaks outside pbn-line that it should not report."""
    options = ":".join(filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={LSAN_SUPPRESSIONS}"]))
    return dict(env, LSAN_OPTIONS=options)


def program_lines(errors):
    """The lines of what a program wrote to standard error, without those of Qt's accessibility bridge: with a private
    accessibility bus in the test, Qt 6.11 logs its talk with at-spi2-core 2.62 there, whatever the program does."""
    return [line for line in errors.splitlines() if not line.startswith("qt.accessibility.atspi: ")]


class SessionBus:
    """A private D-Bus session bus, which the accessibility bridge asks for the accessibility bus at start-up; ends
    with the with-block."""

    def __enter__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # The daemon prints its address once it listens there.
        ready, _, _ = select.select([self.process.stdout], [], [], 20)
        self.address = self.process.stdout.readline().strip() if ready else ""
        if not self.address:
            self.process.kill()
            raise RuntimeError("dbus-daemon did not start")
        return self

    def environment(self, env):
        """The environment for a program or client on this bus."""
        return dict(env, DBUS_SESSION_BUS_ADDRESS=self.address)

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(10)


class RunningProgram:
    """pbn-line started on an X server, with its window once mapped; ends with the with-block, killing the program if
    it still runs."""

    def __init__(self, program, display, env, **popen):
        self.connection = xclient.Connection(display)
        self.process = subprocess.Popen([program], env=env, **popen)
        self.window = None

    def __enter__(self):
        self.window = self.connection.wait_for_map(30)
        if self.window is None:
            self.__exit__()
            raise RuntimeError("the window was never mapped")
        return self

    def close(self):
        """Asks the window to close, as a window manager does, and waits for the program to exit; gives its exit status
        and what it wrote to standard error, when that was piped."""
        self.connection.request_close(self.window)
        _, errors = self.process.communicate(timeout=30)
        return self.process.returncode, errors

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.connection.close()
