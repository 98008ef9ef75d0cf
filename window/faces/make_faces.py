#!/usr/bin/env python3
"""Writes the three 16 x 16, 4-bit cell face bitmaps beside this script; the written files are the ones that ship.

The files are put together byte by byte because no image library at hand writes them as they must be: Pillow writes
BMP files of 1, 8, 24 or 32 bits per pixel only, and ImageMagick, which writes 4 bits, lays the palette out in an order
of its own instead of the standard 16-colour order.
"""
import pathlib
import struct

SIZE = 16
BLACK, DARK_GREY, WHITE = 0, 8, 15

# The standard 16-colour palette in its Windows order, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# Black columns of the dot in the crossed face, by row.
DOT_COLUMNS = {5: range(7, 9), 6: range(6, 10), 7: range(5, 11), 8: range(5, 11), 9: range(6, 10), 10: range(7, 9)}


def face(background, dot):
    """One face as rows of palette indices, top row first: the background with a black right column and bottom row."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            black = x == SIZE - 1 or y == SIZE - 1 or (dot and x in DOT_COLUMNS.get(y, ()))
            row.append(BLACK if black else background)
        rows.append(row)
    return rows


def bmp(rows):
    """The bytes of a bottom-up, uncompressed 4 bits-per-pixel BMP file holding the rows."""
    pixels = b"".join(bytes((row[x] << 4) | row[x + 1] for x in range(0, SIZE, 2)) for row in reversed(rows))
    palette = b"".join(bytes((blue, green, red, 0)) for red, green, blue in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, len(pixels), 0, 0, len(PALETTE), 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def main():
    here = pathlib.Path(__file__).resolve().parent
    faces = {"blank.bmp": face(WHITE, False), "filled.bmp": face(DARK_GREY, False), "crossed.bmp": face(WHITE, True)}
    for name, rows in faces.items():
        (here / name).write_bytes(bmp(rows))


if __name__ == "__main__":
    main()
