"""What an installed pbn-line looks like under its prefix, and the checks that an install and the .deb share."""
import configparser
import pathlib
import shutil
import struct
import subprocess
import zlib

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
BINARY = "bin/pbn-line"
DESKTOP_ENTRY = "share/applications/pbn-line.desktop"
COPYRIGHT = "share/doc/pbn-line/copyright"
SVG_ICON = "share/icons/hicolor/scalable/apps/pbn-line.svg"


def png_icon(size):
    return f"share/icons/hicolor/{size}x{size}/apps/pbn-line.png"


# Every file an install puts under the prefix, and nothing else.
FILES = {BINARY, DESKTOP_ENTRY, COPYRIGHT, SVG_ICON, *(png_icon(size) for size in ICON_SIZES)}


def run(*command, **kwargs):
    """Runs a command to its end, and on failure tells what it printed."""
    result = subprocess.run([str(part) for part in command], capture_output=True, text=True, timeout=240, **kwargs)
    assert result.returncode == 0, f"{command} exited with {result.returncode}:\n{result.stdout}{result.stderr}"
    return result


def fresh(directory):
    directory = pathlib.Path(directory)
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir(parents=True)
    return directory


def files_under(root):
    return {path.relative_to(root).as_posix() for path in pathlib.Path(root).rglob("*") if not path.is_dir()}


def read_png(data):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA, non-interlaced PNG with unfiltered rows."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    position, chunks = 8, {}
    while position < len(data):
        length, = struct.unpack_from(">I", data, position)
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        crc, = struct.unpack_from(">I", data, position + 8 + length)
        assert crc == zlib.crc32(kind + body), f"bad CRC in {kind!r}"
        chunks[kind] = chunks.get(kind, b"") + body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (depth, colour, interlace) == (8, 6, 0), "expected 8-bit RGBA without interlace"
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + 4 * width
    assert len(raw) == stride * height
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "expected unfiltered rows"
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


def check_desktop_entry(path):
    """desktop-file-validate accepts the entry without a word, and it starts the program the way a menu should."""
    validator = shutil.which("desktop-file-validate")
    assert validator, "desktop-file-validate is missing: run scripts/install-deps"
    result = subprocess.run([validator, str(path)], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0 and not (result.stdout + result.stderr).strip(), result.stdout + result.stderr
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    entry = parser["Desktop Entry"]
    assert entry["Type"] == "Application"
    assert entry["Name"] == "pbn-line"
    assert entry["Comment"]
    assert entry["Exec"] == "pbn-line", "the program takes no arguments, so Exec carries no field codes"
    assert entry["Icon"] == "pbn-line"
    assert entry["Terminal"] == "false"
    assert {"Game", "LogicGame"} <= set(filter(None, entry["Categories"].split(";")))


def check_tree(prefix, source):
    """The files under an installed prefix: exactly the expected ones, the shipped data unchanged, a clean binary."""
    prefix, source = pathlib.Path(prefix), pathlib.Path(source)
    assert files_under(prefix) == FILES, sorted(files_under(prefix) ^ FILES)
    for directory in [path for path in prefix.rglob("*") if path.is_dir()]:
        assert directory.stat().st_mode & 0o777 == 0o755, f"{directory} is not 0755"
    for name in FILES - {BINARY}:
        assert (prefix / name).stat().st_mode & 0o777 == 0o644, f"{name} is not 0644"
    binary = prefix / BINARY
    assert binary.stat().st_mode & 0o777 == 0o755
    assert binary.read_bytes()[:4] == b"\x7fELF"
    dynamic = run("readelf", "-d", binary).stdout
    assert "RPATH" not in dynamic and "RUNPATH" not in dynamic, "the installed program must not carry a run path"
    assert "libQt6Widgets.so.6" in dynamic
    assert (prefix / COPYRIGHT).read_bytes() == (source / "LICENSE").read_bytes()
    assert (prefix / DESKTOP_ENTRY).read_bytes() == (source / "packaging" / "pbn-line.desktop").read_bytes()
    icons = source / "packaging" / "icons"
    assert (prefix / SVG_ICON).read_bytes() == (icons / "pbn-line.svg").read_bytes()
    for size in ICON_SIZES:
        data = (prefix / png_icon(size)).read_bytes()
        assert data == (icons / f"pbn-line-{size}.png").read_bytes()
        assert read_png(data)[:2] == (size, size)
    check_desktop_entry(prefix / DESKTOP_ENTRY)
