#!/usr/bin/env python3
"""Installs the built tree with cmake --install and DESTDIR under two prefixes of one scratch root, as the README says,
and checks what each put there."""
import argparse
import os
import pathlib
import tempfile

import layout


def install(build, root, prefix):
    layout.run("cmake", "--install", build, "--prefix", prefix, env=dict(os.environ, DESTDIR=str(root)),
               preexec_fn=lambda: os.umask(0o022))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the built tree to install, e.g. build/release")
    parser.add_argument("scratch", nargs="?", help="a folder to install into, emptied first (default: a temporary one)")
    parser.add_argument("source", nargs="?", default=pathlib.Path(__file__).resolve().parents[2],
                        help="the source tree (default: the one that holds this script)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="pbn-line-install-") as folder:
        check(pathlib.Path(args.build).resolve(), layout.fresh(pathlib.Path(args.scratch or folder).resolve()),
              pathlib.Path(args.source).resolve())


def check(build, scratch, source):
    """Installs BUILD under two prefixes of a root in SCRATCH and checks each against SOURCE."""
    root = scratch / "root"

    install(build, root, "/usr")
    expected = {f"usr/{name}" for name in layout.FILES}
    found = layout.files_under(root)
    assert found == expected, f"not the upstream files: {sorted(found ^ expected)}"
    layout.check_tree(root / "usr", source)

    # Another prefix, inside the first, holding a folder and a file that were there before pbn-line.
    foreign = root / "usr/local/share/icons/hicolor/48x48/apps/other.png"
    foreign.parent.mkdir(parents=True)
    foreign.write_bytes(b"not ours")
    install(build, root, "/usr/local")
    local = layout.files_under(root / "usr/local") - {"share/icons/hicolor/48x48/apps/other.png"}
    assert local == layout.FILES, sorted(local ^ layout.FILES)
    for name in layout.FILES:
        assert (root / "usr/local" / name).read_bytes() == (root / "usr" / name).read_bytes(), name
    assert foreign.read_bytes() == b"not ours"
    print("install under two prefixes: ok")


if __name__ == "__main__":
    main()
