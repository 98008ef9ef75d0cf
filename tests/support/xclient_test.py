#!/usr/bin/env python3
"""Checks that xclient reads the pixels of a screenshot as the X server meant them, whatever its byte order, pixel size
and colour masks, on pixel data made here with known colours."""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xclient  # noqa: E402

# Two rows of three pixels, each channel of each pixel different, so a swapped or shifted channel shows.
PIXELS = [[(0x12, 0x34, 0x56), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00)],
          [(0x00, 0x00, 0xFF), (0xAB, 0xCD, 0xEF), (0x01, 0x02, 0x03)]]
RED_FIRST = (0xFF0000, 0x00FF00, 0x0000FF)
BLUE_FIRST = (0x0000FF, 0x00FF00, 0xFF0000)
# What a server may leave in the bits no channel uses and in the padding at the end of a row.
UNUSED = 0x7F
SCANLINE_PAD = 32


def server_pixels(bits_per_pixel, most_first, masks):
    """The pixels as a server with this pixel size, byte order and colour masks sends them."""
    order = "big" if most_first else "little"
    pixel_bytes = bits_per_pixel // 8
    row_bytes = (len(PIXELS[0]) * bits_per_pixel + SCANLINE_PAD - 1) // SCANLINE_PAD * SCANLINE_PAD // 8
    data = b""
    for row in PIXELS:
        line = b""
        for pixel in row:
            value = UNUSED << 24 if pixel_bytes == 4 else 0
            for channel, mask in zip(pixel, masks):
                value |= channel << (mask.bit_length() - 8)
            line += value.to_bytes(pixel_bytes, order)
        data += line + bytes([UNUSED]) * (row_bytes - len(line))
    return data


def main():
    argparse.ArgumentParser(description=__doc__).parse_args()
    size = (len(PIXELS[0]), len(PIXELS))
    for bits_per_pixel in (24, 32):
        for most_first in (False, True):
            for masks in (RED_FIRST, BLUE_FIRST):
                data = server_pixels(bits_per_pixel, most_first, masks)
                picture = xclient.picture_from_pixels(data, size, bits_per_pixel, SCANLINE_PAD, most_first, masks)
                got = [[picture.getpixel((x, y)) for x in range(size[0])] for y in range(size[1])]
                case = (f"{bits_per_pixel} bits per pixel, {'MSBFirst' if most_first else 'LSBFirst'}, "
                        f"red mask {masks[0]:#08x}")
                assert got == PIXELS, f"{case}: read {got}"
                print(f"{case}: read as sent")


if __name__ == "__main__":
    main()
