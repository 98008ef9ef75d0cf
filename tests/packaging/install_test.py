#!/usr/bin/env python3
"""Installs the built tree with cmake --install into scratch roots through DESTDIR and checks what lands there."""
import os
import pathlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layout  # noqa: E402


def install(build, destdir, prefix):
    # Only the default component, so the install writes install_manifest_Unspecified.txt and leaves alone the
    # install_manifest.txt of a real install, which tells how to uninstall it.
    return layout.run("cmake", "--install", build, "--prefix", prefix, "--component", "Unspecified",
                      env=dict(os.environ, DESTDIR=str(destdir))).stdout


def main():
    build, scratch, source = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4])
    scratch = layout.fresh(scratch)

    root = scratch / "usr-root"
    install(build, root, "/usr")
    assert layout.files_under(root) == {f"usr/{name}" for name in layout.FILES}, "something landed outside DESTDIR/usr"
    layout.check_tree(root / "usr", source)
    manifest = (build / "install_manifest_Unspecified.txt").read_text().split()
    assert sorted(manifest) == sorted(f"/usr/{name}" for name in layout.FILES), manifest

    # Another prefix moves everything along with it, GNUInstallDirs names included.
    opt = scratch / "opt-root"
    install(build, opt, "/opt/pbn-line")
    assert layout.files_under(opt) == {f"opt/pbn-line/{name}" for name in layout.FILES}
    print("install into DESTDIR: ok")


if __name__ == "__main__":
    main()
