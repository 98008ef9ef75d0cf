"""What an installed pbn-line looks like under its prefix, and the checks that an install and the .deb share."""
import configparser
import gzip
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
COPYRIGHT = "share/doc/pbn-line/copyright"
CHANGELOG = "share/doc/pbn-line/changelog"
SVG_ICON = "share/icons/hicolor/scalable/apps/pbn-line.svg"
# The package holds these two gzipped, as dh_compress leaves them.
COMPRESSED = {MAN_PAGE, CHANGELOG}


def png_icon(size):
    return f"share/icons/hicolor/{size}x{size}/apps/pbn-line.png"


# Every file an install from source puts under the prefix, and nothing else.
FILES = {BINARY, DESKTOP_ENTRY, METAINFO, MAN_PAGE, COPYRIGHT, CHANGELOG, SVG_ICON,
         *(png_icon(size) for size in ICON_SIZES)}


def packaged(name):
    """Where the package holds a file that an install from source puts at name."""
    return f"{name}.gz" if name in COMPRESSED else name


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


def check_tree(prefix, source, package=False):
    """The files under an installed prefix: exactly the expected ones, the shipped data unchanged, a clean binary.
    A package holds the man page and changelog gzipped and its program stripped of the compiler's notes."""
    prefix, source = pathlib.Path(prefix), pathlib.Path(source)
    name = packaged if package else str
    expected = {name(file) for file in FILES}
    assert files_under(prefix) == expected, sorted(files_under(prefix) ^ expected)
    for directory in [prefix, *(path for path in prefix.rglob("*") if path.is_dir())]:
        assert directory.stat().st_mode & 0o777 == 0o755, f"{directory} is not 0755"
    for file in expected - {BINARY}:
        assert (prefix / file).stat().st_mode & 0o777 == 0o644, f"{file} is not 0644"
    binary = prefix / BINARY
    assert binary.stat().st_mode & 0o777 == 0o755
    assert binary.read_bytes()[:4] == b"\x7fELF"
    dynamic = run("readelf", "-d", binary).stdout
    assert "RPATH" not in dynamic and "RUNPATH" not in dynamic, "the installed program must not carry a run path"
    assert "libQt6Widgets.so.6" in dynamic
    if package:
        assert ".comment" not in run("readelf", "-S", binary).stdout, "dh_strip leaves out the compiler's notes"

    def content(file):
        data = (prefix / name(file)).read_bytes()
        return gzip.decompress(data) if package and file in COMPRESSED else data
    assert content(COPYRIGHT) == (source / "debian" / "copyright").read_bytes()
    assert content(CHANGELOG) == (source / "debian" / "changelog").read_bytes()
    assert content(MAN_PAGE) == (source / "packaging" / "pbn-line.6").read_bytes()
    assert content(DESKTOP_ENTRY) == (source / "packaging" / f"{APP_ID}.desktop").read_bytes()
    icons = source / "packaging" / "icons"
    assert (prefix / SVG_ICON).read_bytes() == (icons / "pbn-line.svg").read_bytes()
    for size in ICON_SIZES:
        data = (prefix / png_icon(size)).read_bytes()
        assert data == (icons / f"pbn-line-{size}.png").read_bytes()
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
