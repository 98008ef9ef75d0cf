#!/usr/bin/env python3
"""Checks the installed pbn-line package for what no Debian tool checks: it holds exactly the files that
`cmake --install` puts under /usr and debhelper's own (changelog, copyright, lintian overrides), each as the source
has it, the program built with the hardening flags (hardening-check), and the system finding it where it looks
(appstreamcli by its id, man, apropos). lintian checks the rest: owners, modes, md5sums, stripping, the control
fields. The autopkgtest runs it, from the source tree, against the package it installed."""
import argparse
import gzip
import pathlib
import subprocess

import layout

# What debhelper adds under /usr beside the upstream install: Debian's changelog and copyright, and the lintian
# overrides.
DEBHELPER_FILES = {"share/doc/pbn-line/changelog.Debian.gz", "share/doc/pbn-line/copyright",
                   "share/lintian/overrides/pbn-line"}
# The package holds the man page gzipped, as dh_compress leaves it.
PACKAGED_MAN_PAGE = f"{layout.MAN_PAGE}.gz"


def installed_files():
    """The files that dpkg says the pbn-line package put under /usr, relative to it."""
    listed = layout.run("dpkg-query", "-L", "pbn-line").stdout.splitlines()
    return {path.removeprefix("/usr/") for path in listed if pathlib.Path(path).is_file() and path.startswith("/usr/")}


def check_files(source):
    """Exactly the upstream install's files with the man page gzipped, and debhelper's; each shipped file unchanged."""
    expected = {PACKAGED_MAN_PAGE if name == layout.MAN_PAGE else name for name in layout.FILES} | DEBHELPER_FILES
    found = installed_files()
    assert found == expected, sorted(found ^ expected)
    usr = pathlib.Path("/usr")
    assert gzip.decompress((usr / PACKAGED_MAN_PAGE).read_bytes()) == (source / "packaging/pbn-line.6").read_bytes()
    for name, shipped in layout.SHIPPED.items():
        assert (usr / name).read_bytes() == (source / shipped).read_bytes(), name
    layout.check_desktop_entry(usr / layout.DESKTOP_ENTRY)


def check_hardening(binary):
    """hardening-check finds stack protector, fortify, PIE, full RELRO and bind-now. Control-flow protection is left
    out: Debian 12's own start-up objects (crt1.o, crti.o) carry no CET marking, so no program linked there has it.
    Branch protection (BTI and PAC) is AArch64's alone, which hardening-check 2.25 asks of every architecture; it is
    left out elsewhere."""
    skipped = ["--nocfprotection"]
    usage = subprocess.run(["hardening-check", "--help"], capture_output=True, text=True, timeout=60).stdout
    if "--nobranchprotection" in usage and layout.run("dpkg", "--print-architecture").stdout.strip() != "arm64":
        skipped.append("--nobranchprotection")
    layout.run("hardening-check", *skipped, binary)


def check_found(scratch):
    """appstreamcli finds the component by its id, man finds the page, and apropos finds it by the words people
    search for."""
    found = layout.run("appstreamcli", "get", "--no-cache", "--cachepath", scratch / "appstream-cache",
                       layout.APP_ID).stdout
    assert f"Identifier: {layout.APP_ID} [desktop-application]" in found, found
    env = layout.man_environment("/")
    where = layout.run("man", "-w", "pbn-line", env=env).stdout.strip()
    assert where == f"/usr/{PACKAGED_MAN_PAGE}", where
    page = subprocess.run(["man", "--warnings", "pbn-line"], env=env, capture_output=True, text=True, timeout=60)
    assert page.returncode == 0 and not page.stderr.strip(), page.stderr
    assert "pbn-line - solve one line of a paint-by-numbers (nonogram) puzzle" in page.stdout
    # man-db's dpkg trigger indexed the page when the package was installed.
    for word in ("nonogram", "paint-by-numbers"):
        found = layout.run("apropos", word, env=env).stdout
        assert found.startswith("pbn-line (6)"), f"apropos {word} found {found!r}"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parents[2],
                        help="the source tree the package was built from (default: this script's)")
    parser.add_argument("--scratch", type=pathlib.Path, default=pathlib.Path("build/deb_test"),
                        help="a folder for the checks' own files, emptied first")
    arguments = parser.parse_args()
    scratch = layout.fresh(arguments.scratch.resolve())
    check_files(arguments.source.resolve())
    check_hardening(pathlib.Path("/usr") / layout.BINARY)
    check_found(scratch)
    print("the installed package: its files, hardening, and found by appstreamcli, man and apropos: ok")


if __name__ == "__main__":
    main()
