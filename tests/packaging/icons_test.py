#!/usr/bin/env python3
"""Checks the committed icons: make_icons.py still draws them from the current cell faces, and they show the faces."""
import argparse
import pathlib
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import layout

BLACK, GREY, WHITE = (0, 0, 0, 255), (128, 128, 128, 255), (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def read_face(path):
    """A face bitmap as rows of (r, g, b, 255), top row first."""
    return layout.pixels(path)[2]


def svg_pixels(path):
    """The SVG icon painted on a transparent square, one pixel per user unit: it is made only of whole-unit rects."""
    svg = ElementTree.parse(path).getroot()
    namespace = "{http://www.w3.org/2000/svg}"
    assert svg.tag == f"{namespace}svg"
    size = int(svg.get("width"))
    assert svg.get("height") == str(size) and svg.get("viewBox") == f"0 0 {size} {size}"
    pixels = [[CLEAR] * size for _ in range(size)]
    for rect in svg:
        assert rect.tag == f"{namespace}rect"
        x, y, width, height = (int(rect.get(name)) for name in ("x", "y", "width", "height"))
        colour = rect.get("fill")
        rgba = tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
        for row in range(y, y + height):
            pixels[row][x:x + width] = [rgba] * width
    return size, pixels


def check(source, scratch):
    committed = source / "packaging" / "icons"
    drawn = layout.fresh(scratch)
    subprocess.run([sys.executable, committed / "make_icons.py", drawn], check=True, timeout=120)
    names = sorted(path.name for path in committed.iterdir() if path.suffix in (".png", ".svg"))
    assert names == sorted(path.name for path in drawn.iterdir()), names
    # The pixels must match; the PNG encoder's bytes may differ between Pillow versions.
    for name in names:
        same = (layout.pixels(committed / name) == layout.pixels(drawn / name) if name.endswith(".png")
                else (committed / name).read_bytes() == (drawn / name).read_bytes())
        assert same, f"{name} is stale: run packaging/icons/make_icons.py and commit what it writes"

    faces = [read_face(source / "window" / "faces" / f"{name}.bmp")
             for name in ("filled", "filled", "crossed", "blank")]
    for size in layout.ICON_SIZES:
        width, height, rows = layout.pixels(committed / f"pbn-line-{size}.png")
        assert (width, height) == (size, size)
        opaque = [y for y, row in enumerate(rows) if any(pixel[3] for pixel in row)]
        top, bottom = opaque[0], opaque[-1]
        strip = rows[top:bottom + 1]
        assert all(pixel[3] == 0 for row in rows[:top] + rows[bottom + 1:] for pixel in row)
        assert abs(top - (size - 1 - bottom)) <= 1, "the line is centred"
        assert all(pixel in (BLACK, CLEAR) for pixel in strip[0] + strip[-1]), "the line is edged in black"
        cell = (size - 1) // 4 if size % 64 else size // 4
        middle = len(strip) // 2
        left = min(x for x, pixel in enumerate(strip[middle]) if pixel[3])
        centres = [strip[middle][left + cell * i + cell // 2] for i in range(4)]
        assert centres[0] == centres[1] == GREY and centres[3] == WHITE, centres
        assert sum(centres[2][:3]) < sum(WHITE[:3]), "the crossed cell shows its dot"
        if size % 64 == 0:
            scale = size // 64
            for y, row in enumerate(strip):
                for x, pixel in enumerate(row):
                    face_y, face_x = y // scale, x // scale
                    expected = BLACK if face_x == 0 or face_y == 0 else faces[face_x // 16][face_y][face_x % 16]
                    assert pixel == expected, (size, x, y, pixel, expected)

    size, pixels = svg_pixels(committed / "pbn-line.svg")
    assert pixels == layout.pixels(committed / f"pbn-line-{size}.png")[2], \
        "the scalable icon draws the same picture as the bitmap of its size"
    print("icons: ok")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source", nargs="?", default=pathlib.Path(__file__).resolve().parents[2],
                        help="the source tree (default: the one that holds this script)")
    parser.add_argument("scratch", nargs="?", help="a folder to draw the icons in (default: a temporary one)")
    args = parser.parse_args()
    source = pathlib.Path(args.source).resolve()
    if args.scratch:
        check(source, pathlib.Path(args.scratch).resolve())
    else:
        with tempfile.TemporaryDirectory(prefix="pbn-line-icons-") as folder:
            check(source, pathlib.Path(folder) / "icons")


if __name__ == "__main__":
    main()
