#!/usr/bin/env python3
"""Gives every member of a .deb (an ar archive) the mode 0644 that dpkg-deb writes, in place.

Usage: deb_member_modes.py PACKAGE. cpack writes the modes that its umask leaves on the files it packs, so the same
package would differ between a umask of 022 and one of 002.
"""
import sys

MAGIC = b"!<arch>\n"
HEADER_SIZE, MODE_FIELD, SIZE_FIELD = 60, slice(40, 48), slice(48, 58)


def main():
    with open(sys.argv[1], "r+b") as package:
        data = bytearray(package.read())
        if not data.startswith(MAGIC):
            sys.exit(f"{sys.argv[1]}: not an ar archive")
        offset = len(MAGIC)
        while offset < len(data):
            header = offset
            if data[header + 58:header + 60] != b"`\n":
                sys.exit(f"{sys.argv[1]}: bad member header at byte {header}")
            data[header + MODE_FIELD.start:header + MODE_FIELD.stop] = b"100644".ljust(8)
            size = int(data[header + SIZE_FIELD.start:header + SIZE_FIELD.stop])
            offset = header + HEADER_SIZE + size + size % 2
        package.seek(0)
        package.write(data)


if __name__ == "__main__":
    main()
