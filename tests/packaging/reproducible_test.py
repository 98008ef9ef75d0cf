#!/usr/bin/env python3
"""Builds the .deb twice, as Debian's reprotest would, and requires the same bytes: from two copies of the source in
different folders, one after the other, with different file times, umask, time zone, locale and home, and without
SOURCE_DATE_EPOCH. Then checks that the members carry the newest release's date, and that SOURCE_DATE_EPOCH, when set,
gives every member and compiled-in resource its time instead.

Usage: reproducible_test.py SOURCE SCRATCH CMAKE CPACK. Each build is the program alone, without the tests, as a plain
configure makes it: with debug information, where the folders' paths would show first. On a difference it shows what
differs, with diffoscope where it is installed.
"""
import datetime
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import time

import layout

# What two builders' machines may differ in; neither sets SOURCE_DATE_EPOCH.
BUILDERS = [
    ("first/pbn-line", {"TZ": "UTC0", "LC_ALL": "C.UTF-8", "LANGUAGE": "en"}, 0o022, 0),
    ("second/a/longer/folder/pbn-line-1.0.0", {"TZ": "ACST-9:30", "LANG": "de_DE.UTF-8", "LANGUAGE": "de"}, 0o002,
     3 * 86400 + 3600),
]
HONOURED_TIME = 1700000000


def copy_source(source, target, shift):
    """Copies the source without the repository and any build folder, and moves the copy's file times back by shift
    seconds, as an earlier checkout would have them."""
    def skipped(folder, names):
        return [n for n in names if n in (".git", ".cache", "compile_commands.json") or n == "build"
                or n.startswith("build-")]
    shutil.copytree(source, target, ignore=skipped, symlinks=True)
    if shift:
        for path in [target, *target.rglob("*")]:
            info = path.lstat()
            os.utime(path, (info.st_atime - shift, info.st_mtime - shift), follow_symlinks=False)


def build(cmake, cpack, source, variables, umask, home):
    """Configures, builds and packs the program alone; gives the .deb."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("SOURCE_DATE_EPOCH", "TZ", "LANG", "LANGUAGE") and not k.startswith("LC_")}
    env.update(variables, HOME=str(home))
    home.mkdir(parents=True, exist_ok=True)
    tree = source / "build"
    options = dict(env=env, preexec_fn=lambda: os.umask(umask))
    layout.run(cmake, "-S", source, "-B", tree, "-G", "Ninja", **options)
    layout.run(cmake, "--build", tree, **options)
    layout.run(cpack, cwd=tree, **options)
    packages = list(tree.glob("*.deb"))
    assert len(packages) == 1, packages
    return packages[0]


def show_difference(first, second):
    if shutil.which("diffoscope"):
        result = subprocess.run(["diffoscope", "--no-progress", str(first), str(second)], capture_output=True,
                                text=True, timeout=600)
        print(result.stdout[-20000:], result.stderr[-2000:])
        return
    for deb in (first, second):
        print(deb, layout.run("ar", "tv", deb).stdout, layout.run("dpkg-deb", "-c", deb).stdout, sep="\n")


def member_times(deb, scratch):
    """The time of each ar member of the package and of each member of its data and control archives."""
    data = deb.read_bytes()
    times, offset = {}, 8
    while offset < len(data):
        header = data[offset:offset + 60]
        times[f"ar:{header[:16].decode().strip()}"] = int(header[16:28])
        offset += 60 + int(header[48:58]) + int(header[48:58]) % 2
    unpacked = layout.fresh(scratch)
    layout.run("ar", "x", deb.resolve(), cwd=unpacked)
    for archive in sorted(unpacked.glob("*.tar*")):
        with tarfile.open(archive) as tar:
            times.update((f"{archive.name}:{m.name}", int(m.mtime)) for m in tar.getmembers())
    return times


def program_bytes(deb, scratch):
    root = layout.fresh(scratch)
    layout.run("dpkg-deb", "-x", deb, root)
    return (root / "usr" / layout.BINARY).read_bytes()


def check_stamp(deb, scratch, expected, what):
    """Every member of the package, and the resources compiled into the program, carry the expected time."""
    wrong = {name: t for name, t in member_times(deb, scratch / "members").items() if t != expected}
    assert not wrong, f"{what}: members not at {expected}: {wrong}"
    # rcc stores each resource's time in milliseconds, big-endian.
    stamp = (expected * 1000).to_bytes(8, "big")
    assert stamp in program_bytes(deb, scratch / "program"), f"{what}: no resource in the program is stamped {expected}"
    print(f"{what}: every member and the resources at {expected}")


def main():
    source, scratch = (pathlib.Path(arg).resolve() for arg in sys.argv[1:3])
    cmake, cpack = sys.argv[3:5]
    scratch = layout.fresh(scratch)
    packages = []
    for folder, variables, umask, shift in BUILDERS:
        copy = scratch / folder
        copy_source(source, copy, shift)
        started = time.monotonic()
        deb = build(cmake, cpack, copy, variables, umask, scratch / "home" / folder.split("/")[0])
        digest = hashlib.sha256(deb.read_bytes()).hexdigest()
        print(f"{copy}: {deb.name} {digest} in {time.monotonic() - started:.1f} s (umask {umask:03o}, {variables})")
        packages.append(deb)
        # The second build starts in a later second, so a clock that leaked in would show.
        time.sleep(1)
    first, second = packages
    if first.read_bytes() != second.read_bytes():
        show_difference(first, second)
        sys.exit("the two builds differ")

    changelog = (source / "CHANGELOG.md").read_text(encoding="utf-8")
    release = datetime.date.fromisoformat(re.search(r"^## \S+ - (\d{4}-\d{2}-\d{2})$", changelog, re.M).group(1))
    release_time = int(datetime.datetime(release.year, release.month, release.day,
                                         tzinfo=datetime.timezone.utc).timestamp())
    check_stamp(first, scratch / "check", release_time, "without SOURCE_DATE_EPOCH")

    folder, variables, umask, _ = BUILDERS[0]
    honoured = build(cmake, cpack, scratch / folder, dict(variables, SOURCE_DATE_EPOCH=str(HONOURED_TIME)), umask,
                     scratch / "home" / "first")
    check_stamp(honoured, scratch / "check", HONOURED_TIME, "with SOURCE_DATE_EPOCH")


if __name__ == "__main__":
    main()
