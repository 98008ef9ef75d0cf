#!/usr/bin/env python3
"""Installs the built tree under two prefixes of one scratch root, as the README says, and uninstalls them again."""
import os
import pathlib
import subprocess
import sys

import layout


def install(build, root, prefix):
    layout.run("cmake", "--install", build, "--prefix", prefix, env=dict(os.environ, DESTDIR=str(root)))


def uninstall(build, root, prefix):
    return subprocess.run(["cmake", "-D", f"PREFIX={prefix}", "-P", str(build / "uninstall.cmake")],
                          env=dict(os.environ, DESTDIR=str(root)), capture_output=True, text=True, timeout=120)


def snapshot(root):
    """Every file under a root with its bytes, and every folder."""
    root = pathlib.Path(root)
    return ({path.relative_to(root).as_posix(): path.read_bytes() for path in root.rglob("*") if path.is_file()},
            {path.relative_to(root).as_posix() for path in root.rglob("*") if path.is_dir()})


def main():
    build, scratch, source = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4])
    root = layout.fresh(scratch) / "root"

    install(build, root, "/usr")
    assert layout.files_under(root) == {f"usr/{name}" for name in layout.FILES}, "something landed outside DESTDIR/usr"
    layout.check_tree(root / "usr", source)

    # Another prefix, inside the first, holding a folder and a file that were there before pbn-line.
    (root / "usr/local/games").mkdir(parents=True)
    foreign = root / "usr/local/share/icons/hicolor/48x48/apps/other.png"
    foreign.parent.mkdir(parents=True)
    foreign.write_bytes(b"not ours")
    before = snapshot(root)
    install(build, root, "/usr/local")
    local = layout.files_under(root / "usr/local") - {"share/icons/hicolor/48x48/apps/other.png"}
    assert local == layout.FILES, sorted(local ^ layout.FILES)

    # Uninstalling one install leaves the other, and whatever was there before, exactly as they were.
    result = uninstall(build, root, "/usr/local")
    assert result.returncode == 0, result.stdout + result.stderr
    assert snapshot(root) == before, "uninstalling /usr/local removed more or less than its install put there"
    assert uninstall(build, root, "/usr/local").returncode != 0, "a second uninstall finds no install to remove"

    result = uninstall(build, root, "/usr")
    assert result.returncode == 0, result.stdout + result.stderr
    files, folders = snapshot(root)
    assert set(files) == {"usr/local/share/icons/hicolor/48x48/apps/other.png"}, sorted(files)
    assert "usr/share/doc" not in folders and "usr/games" not in folders, "the folders the install made are gone"
    assert "usr/local/games" in folders, "a folder that was there before stays"
    print("install under two prefixes and uninstall each: ok")


if __name__ == "__main__":
    main()
