"""What an installed pbn-line looks like under its prefix, and the checks that an install and the .deb share."""
import configparser
import os
import pathlib
import re
import shutil
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(f"Pillow is missing for {sys.executable}: install python3-pil (scripts/install-deps test), or run the "
             "test with a python3 that has it, such as /usr/bin/python3 (a build tree takes one with -DPBN_PYTHON)")

APP_ID = "org.pbn_line.pbn_line"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
BINARY = "games/pbn-line"
DESKTOP_ENTRY = f"share/applications/{APP_ID}.desktop"
METAINFO = f"share/metainfo/{APP_ID}.metainfo.xml"
MAN_PAGE = "share/man/man6/pbn-line.6"
SVG_ICON = "share/icons/hicolor/scalable/apps/pbn-line.svg"


def png_icon(size):
    return f"share/icons/hicolor/{size}x{size}/apps/pbn-line.png"


# Every file an install from source puts under the prefix, and nothing else.
FILES = {BINARY, DESKTOP_ENTRY, METAINFO, MAN_PAGE, SVG_ICON, *(png_icon(size) for size in ICON_SIZES)}
# The installed files that are the source's own, byte for byte, and where the source keeps each.
SHIPPED = {DESKTOP_ENTRY: f"packaging/{APP_ID}.desktop", METAINFO: f"packaging/{APP_ID}.metainfo.xml",
           SVG_ICON: "packaging/icons/pbn-line.svg",
           **{png_icon(size): f"packaging/icons/pbn-line-{size}.png" for size in ICON_SIZES}}


def run(*command, timeout=240, **kwargs):
    """Runs a command to its end, and on failure tells what it printed."""
    result = subprocess.run([str(part) for part in command], capture_output=True, text=True, timeout=timeout, **kwargs)
    assert result.returncode == 0, f"{command} exited with {result.returncode}:\n{result.stdout}{result.stderr}"
    return result


def quiet(*command, **kwargs):
    """Runs a checker that must succeed without printing a word."""
    result = run(*command, **kwargs)
    assert not (result.stdout + result.stderr).strip(), f"{command} printed:\n{result.stdout}{result.stderr}"


def fresh(directory):
    directory = pathlib.Path(directory)
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir(parents=True)
    return directory


def files_under(root):
    return {path.relative_to(root).as_posix() for path in pathlib.Path(root).rglob("*") if not path.is_dir()}


def pixels(path):
    """(width, height, rows of (r, g, b, a)) of an image file."""
    with Image.open(path) as image:
        width, height = image.size
        data = list(image.convert("RGBA").getdata())
    return width, height, [data[y * width:(y + 1) * width] for y in range(height)]


def check_desktop_entry(path):
    """desktop-file-validate accepts the entry without a word, and it starts the program the way a menu should."""
    assert shutil.which("desktop-file-validate"), "desktop-file-validate is missing: run scripts/install-deps"
    quiet("desktop-file-validate", path)
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    entry = parser["Desktop Entry"]
    assert entry["Type"] == "Application"
    assert entry["Name"] == "pbn-line"
    assert entry["Comment"]
    # /usr/games and /usr/local/games are on Debian's PATH; TryExec hides the entry where the program is not.
    assert entry["Exec"] == entry["TryExec"] == "pbn-line", "the program takes no arguments, so Exec has no field codes"
    assert entry["Icon"] == "pbn-line"
    assert entry["Terminal"] == "false"
    assert {"Qt", "Game", "LogicGame"} <= set(filter(None, entry["Categories"].split(";")))


def check_tree(prefix, source):
    """The files under an installed prefix: exactly the expected ones, the shipped data unchanged, a clean binary."""
    prefix, source = pathlib.Path(prefix), pathlib.Path(source)
    assert files_under(prefix) == FILES, sorted(files_under(prefix) ^ FILES)
    for directory in [prefix, *(path for path in prefix.rglob("*") if path.is_dir())]:
        assert directory.stat().st_mode & 0o777 == 0o755, f"{directory} is not 0755"
    for file in FILES - {BINARY}:
        assert (prefix / file).stat().st_mode & 0o777 == 0o644, f"{file} is not 0644"
    binary = prefix / BINARY
    assert binary.stat().st_mode & 0o777 == 0o755
    assert binary.read_bytes()[:4] == b"\x7fELF"
    dynamic = run("readelf", "-d", binary).stdout
    assert "RPATH" not in dynamic and "RUNPATH" not in dynamic, "the installed program must not carry a run path"
    assert "libQt6Widgets.so.6" in dynamic
    assert (prefix / MAN_PAGE).read_bytes() == (source / "packaging" / "pbn-line.6").read_bytes()
    for name, shipped in SHIPPED.items():
        assert (prefix / name).read_bytes() == (source / shipped).read_bytes(), name
    for size in ICON_SIZES:
        assert pixels(prefix / png_icon(size))[:2] == (size, size)
    check_desktop_entry(prefix / DESKTOP_ENTRY)
    check_metainfo(prefix / METAINFO)


def accepted_appstream_findings():
    """The validator's findings that are accepted, each by name: pbn-line has no homepage yet, and AppStream 1.x
    warns of that; AppStream 0.16, older than the <developer> element, notes that element as unknown."""
    version = run("appstreamcli", "--version").stdout.split()[-1]
    accepted = {("W", "url-homepage-missing")}
    if int(version.split(".")[0]) < 1:
        accepted.add(("I", "unknown-tag developer"))
    return accepted


def appstream_findings(*arguments):
    """Runs appstreamcli (validate or validate-tree, pedantic and offline) and gives its findings as (level, text)
    pairs, after checking that everything else it printed is the file name or the verdict."""
    result = subprocess.run(["appstreamcli", *map(str, arguments), "--no-net", "--no-color"], capture_output=True,
                            text=True, timeout=120)
    output = result.stdout + result.stderr
    findings = []
    for line in filter(None, (line.strip() for line in output.splitlines())):
        finding = re.fullmatch(r"([EWIP]): [^:\s]+:[^:\s]*: (.+)", line)
        if finding:
            findings.append((finding[1], finding[2]))
        else:
            assert line == f"{APP_ID}.metainfo.xml" or re.search(r"Validation (was successful|failed)", line), output
    # appstreamcli fails on a warning; it must have printed what it failed on.
    assert result.returncode == 0 or findings, output
    return findings, output


def check_metainfo(path):
    """appstreamcli accepts the metainfo with no error, warning, info or pedantic note but the accepted ones."""
    findings, output = appstream_findings("validate", "--pedantic", path)
    assert set(findings) <= accepted_appstream_findings(), output


def man_environment(root):
    """An environment in which man finds only the pages under a scratch root."""
    return dict(os.environ, MANPATH=str(pathlib.Path(root) / "usr/share/man"), MANWIDTH="80", LC_ALL="C.UTF-8")
