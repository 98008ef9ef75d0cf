#!/usr/bin/env python3
"""Checks the servers that the end-to-end tests start: Xvfb stays up from start to end of its with-block, keeping what
a client set on it, while clients connect and leave one after another, as the AT-SPI bus launcher leaves before a
test's own connection comes; and two tests' accessibility buses at once, the one without an X display included, are
apart, each answering on an address of its own."""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))

import xclient  # noqa: E402
from atspi_client import AccessibilityBus  # noqa: E402
from Xlib import X, Xatom, display as xdisplay, error as xerror  # noqa: E402

# A server that starts afresh when its last client leaves loses one of these connections, or the property set before
# it, within a few rounds.
ROUNDS = 50


def check_x_server_stays_up(rounds):
    with xclient.XServer() as server:
        for n in range(rounds):
            leaving = xdisplay.Display(server.display)
            leaving.screen().root.change_property(leaving.intern_atom("PBN_LINE_ROUND"), Xatom.STRING, 8,
                                                  str(n).encode())
            leaving.sync()
            leaving.close()
            try:
                staying = xclient.Connection(server.display)
            except (OSError, xerror.ConnectionClosedError, xerror.DisplayError) as error:
                raise AssertionError(f"round {n}: the connection after a client left was dropped: {error!r}")
            value = staying.root.get_full_property(staying.dpy.intern_atom("PBN_LINE_ROUND"), X.AnyPropertyType)
            staying.close()
            got = value.value if value else None
            assert got == str(n).encode(), f"round {n}: the root window's property after its client left: {got!r}"
    print(f"ok: Xvfb kept its state through {rounds} clients leaving")


def check_accessibility_buses_apart():
    with xclient.XServer() as server, AccessibilityBus() as first, AccessibilityBus() as second, \
            AccessibilityBus(server.display) as third:
        # A bus's address ends in the bus's own ",guid=...", whatever its socket.
        addresses = [bus.accessibility_address().partition(",guid=")[0] for bus in (first, second, third)]
        assert len(set(addresses)) == 3, f"accessibility buses at once share an address: {addresses}"
        for bus in (first, second, third):
            bus.listened_events()
    print("ok: accessibility buses at once are apart")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--rounds", type=int, default=ROUNDS, help=f"clients that leave one by one (default: {ROUNDS})")
    args = parser.parse_args()
    check_x_server_stays_up(args.rounds)
    check_accessibility_buses_apart()


if __name__ == "__main__":
    main()
