"""How a Python test skips: it says why and exits with the status that its CTest registration takes as skipped."""
import sys

SKIPPED = 77


def skip(reason):
    """Ends the test as skipped, printing the reason."""
    print(f"SKIP: {reason}")
    sys.exit(SKIPPED)
