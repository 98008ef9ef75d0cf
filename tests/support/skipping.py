"""How a Python test skips: it says why and exits with the status that its CTest registration takes as skipped."""
import os
import sys

SKIPPED = 77


def skip(reason):
    """Ends the test as skipped, printing the reason."""
    print(f"SKIP: {reason}")
    sys.exit(SKIPPED)


def skip_without_privilege(reason):
    """Ends a test that needs a privilege this user lacks (a namespace, a mount) as skipped, printing the reason; as
    root, which CI runs as, the privilege is there, so its lack fails the test instead."""
    if os.geteuid() == 0:
        sys.exit(f"FAIL: {reason}, even as root")
    skip(reason)
