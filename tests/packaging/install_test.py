#!/usr/bin/env python3
"""Installs the built tree with cmake --install and DESTDIR under two prefixes of one scratch root, as the README says,
one of them with umask 077, and checks what each put there."""
import os
import pathlib
import sys

import layout


def install(build, root, prefix, umask):
    layout.run("cmake", "--install", build, "--prefix", prefix, env=dict(os.environ, DESTDIR=str(root)),
               preexec_fn=lambda: os.umask(umask))


def main():
    build, scratch, source = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4])
    root = layout.fresh(scratch) / "root"

    install(build, root, "/usr", 0o022)
    assert layout.files_under(root) == {f"usr/{name}" for name in layout.FILES}, "something landed outside DESTDIR/usr"
    layout.check_tree(root / "usr", source)

    # A packager's umask must not reach the folders the install makes, nor the files it copies.
    foreign = root / "usr/local/share/icons/hicolor/48x48/apps/other.png"
    foreign.parent.mkdir(parents=True)
    foreign.write_bytes(b"not ours")
    install(build, root, "/usr/local", 0o077)
    local = layout.files_under(root / "usr/local") - {"share/icons/hicolor/48x48/apps/other.png"}
    assert local == layout.FILES, sorted(local ^ layout.FILES)
    for name in layout.FILES:
        assert (root / "usr/local" / name).read_bytes() == (root / "usr" / name).read_bytes(), name
    for directory in {(root / "usr/local" / name).parent for name in layout.FILES}:
        assert directory.stat().st_mode & 0o777 == 0o755, f"{directory} is not 0755 under umask 077"
    print("install under two prefixes, one with umask 077: ok")


if __name__ == "__main__":
    main()
