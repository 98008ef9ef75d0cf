"""What the end-to-end tests share: a tally of named checks and the environment a sanitizer build of pbn-line needs."""
import os

LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan_suppressions.txt")


class Checks:
    """Counts passed and failed checks and prints one line for each."""

    def __init__(self):
        self.passes = self.failures = 0

    def equal(self, what, got, expected):
        ok = got == expected
        self.passes += ok
        self.failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {what}: {got!r}" + ("" if ok else f", expected {expected!r}"))

    def report(self):
        """Prints the totals and returns the exit status: 1 when any check failed."""
        print(f"{self.passes} passed, {self.failures} failed")
        return 1 if self.failures else 0


def with_leak_suppressions(env):
    """The environment with LeakSanitizer told about the leaks outside pbn-line that it should not report."""
    options = ":".join(filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={LSAN_SUPPRESSIONS}"]))
    return dict(env, LSAN_OPTIONS=options)
