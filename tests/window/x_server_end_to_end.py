#!/usr/bin/env python3
"""Checks the Xvfb that the end-to-end tests start: it stays up from start to end of its with-block, keeping what a
client set on it, while clients connect and leave one after another, as the AT-SPI bus launcher leaves before a test's
own connection comes."""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))

import xclient  # noqa: E402
from Xlib import X, Xatom, display as xdisplay, error as xerror  # noqa: E402

# A server that starts afresh when its last client leaves loses one of these connections, or the property set before
# it, within a few rounds.
ROUNDS = 50


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--rounds", type=int, default=ROUNDS, help=f"clients that leave one by one (default: {ROUNDS})")
    args = parser.parse_args()
    with xclient.XServer() as server:
        for n in range(args.rounds):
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
    print(f"ok: the server kept its state through {args.rounds} clients leaving")


if __name__ == "__main__":
    main()
