#!/usr/bin/env python3
"""Draws the pbn-line icon, a short line of painted, crossed and blank cells, from the window's cell face bitmaps."""
import pathlib
import sys

from PIL import Image

HERE = pathlib.Path(__file__).resolve().parent
FACES = HERE.parent.parent / "window" / "faces"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
FACE_SIDE = 16

# The cells of the drawn line, left to right: a run of two, a cross after it, then an unknown cell.
LINE = ("filled", "filled", "crossed", "blank")
BLACK = (0, 0, 0)


def read_face(path):
    """The pixels of a face bitmap as rows of (red, green, blue), top row first."""
    with Image.open(path) as face:
        if face.size != (FACE_SIDE, FACE_SIDE):
            sys.exit(f"{path}: expected a 16 x 16 bitmap")
        pixels = list(face.convert("RGB").getdata())
    return [pixels[y * FACE_SIDE:(y + 1) * FACE_SIDE] for y in range(FACE_SIDE)]


def line_picture(faces):
    """The line at the faces' own scale: the faces side by side, closed by a black edge on the left and on top."""
    rows = [sum((faces[name][y] for name in LINE), []) for y in range(FACE_SIDE)]
    rows[0] = [BLACK] * len(rows[0])
    for row in rows:
        row[0] = BLACK
    return rows


def scaled_cell(face, pitch):
    """One face drawn pitch x pitch: its black right and bottom edges one pixel wide, the rest area-averaged."""
    inner = pitch - 1
    source = FACE_SIDE - 1

    def average(x, y):
        x0, x1, y0, y1 = x * source / inner, (x + 1) * source / inner, y * source / inner, (y + 1) * source / inner
        total, sums = 0.0, [0.0, 0.0, 0.0]
        for sy in range(int(y0), min(source, int(y1) + 1)):
            for sx in range(int(x0), min(source, int(x1) + 1)):
                weight = max(0.0, min(x1, sx + 1) - max(x0, sx)) * max(0.0, min(y1, sy + 1) - max(y0, sy))
                total += weight
                for c in range(3):
                    sums[c] += weight * face[sy][sx][c]
        return tuple(round(s / total) for s in sums)

    return [[average(x, y) if x < inner and y < inner else BLACK for x in range(pitch)] for y in range(pitch)]


def strip_rows(faces, size):
    """The line drawn size pixels wide or just under: whole multiples of the faces as they are, others redrawn."""
    if size % (FACE_SIDE * len(LINE)) == 0:
        scale = size // (FACE_SIDE * len(LINE))
        picture = line_picture(faces)
        return [[picture[y // scale][x // scale] for x in range(size)] for y in range(FACE_SIDE * scale)]
    # Below the faces' own size every cell gets the same one-pixel edges, so the left and top edge take a pixel more.
    pitch = (size - 1) // len(LINE)
    cells = [scaled_cell(faces[name], pitch) for name in LINE]
    return [[BLACK] * (1 + pitch * len(LINE))] + [[BLACK] + sum((cell[y] for cell in cells), []) for y in range(pitch)]


def icon_rows(faces, size):
    """The icon as rows of (red, green, blue, alpha): the line centred on a transparent square."""
    strip = strip_rows(faces, size)
    top, left = (size - len(strip)) // 2, (size - len(strip[0])) // 2
    clear = (0, 0, 0, 0)
    rows = [[clear] * size for _ in range(size)]
    for y, row in enumerate(strip):
        rows[top + y][left:left + len(row)] = [pixel + (255,) for pixel in row]
    return rows


def png(rows, path):
    """Saves the rows of (red, green, blue, alpha) as an RGBA PNG file."""
    picture = Image.new("RGBA", (len(rows[0]), len(rows)))
    picture.putdata([pixel for row in rows for pixel in row])
    picture.save(path, optimize=True)


def svg(faces):
    """A scalable icon: one rectangle per run of a colour in a band of equal rows of the line at the faces' scale."""
    picture = line_picture(faces)
    width, height = len(picture[0]), len(picture)
    top = (width - height) // 2
    shapes = []
    y = 0
    while y < height:
        bottom = y
        while bottom < height and picture[bottom] == picture[y]:
            bottom += 1
        row, x = picture[y], 0
        while x < width:
            end = x
            while end < width and row[end] == row[x]:
                end += 1
            colour = "#%02x%02x%02x" % row[x]
            shapes.append(f'  <rect x="{x}" y="{top + y}" width="{end - x}" height="{bottom - y}" fill="{colour}"/>')
            x = end
        y = bottom
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{width}" viewBox="0 0 {width} {width}"'
            ' shape-rendering="crispEdges">\n' + "\n".join(shapes) + "\n</svg>\n")


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE
    out.mkdir(parents=True, exist_ok=True)
    faces = {name: read_face(FACES / f"{name}.bmp") for name in set(LINE)}
    for size in SIZES:
        png(icon_rows(faces, size), out / f"pbn-line-{size}.png")
    (out / "pbn-line.svg").write_text(svg(faces))


if __name__ == "__main__":
    main()
