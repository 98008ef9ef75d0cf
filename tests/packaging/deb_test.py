#!/usr/bin/env python3
"""Packs the built tree into a .deb with cpack in a scratch folder, reads its control data and unpacks it."""
import hashlib
import os
import pathlib
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layout  # noqa: E402


def package_version(build):
    config = (build / "CPackConfig.cmake").read_text()
    return re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]+)"\)', config).group(1)


def depends(field):
    """The Depends field as {package: version constraint}, with no alternatives expected."""
    result = {}
    for part in field.split(","):
        match = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]*)(?:\s*\(([^)]*)\))?\s*", part)
        assert match, f"unexpected dependency {part!r}"
        result[match.group(1)] = match.group(2)
    return result


def main():
    build, scratch, source = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4])
    scratch = layout.fresh(scratch)
    out = scratch / "out"
    manifest = build / "install_manifest.txt"
    before = manifest.read_bytes() if manifest.exists() else None
    layout.run("cpack", "--config", build / "CPackConfig.cmake", "-B", out, cwd=scratch)
    after = manifest.read_bytes() if manifest.exists() else None
    assert before == after, "cpack must leave the manifest that uninstalls a source install alone"

    version = package_version(build)
    architecture = layout.run("dpkg", "--print-architecture").stdout.strip()
    packages = list(out.glob("*.deb"))
    assert [deb.name for deb in packages] == [f"pbn-line_{version}-1_{architecture}.deb"], packages
    deb = packages[0]

    def field(name):
        return layout.run("dpkg-deb", "-f", deb, name).stdout.strip()

    assert field("Package") == "pbn-line"
    assert field("Version") == f"{version}-1"
    assert field("Architecture") == architecture
    assert field("Section") == "games"
    assert re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>@\s]+>", field("Maintainer")), field("Maintainer")
    summary, *body = field("Description").splitlines()
    assert summary and body and all(len(line) <= 80 for line in body)
    assert int(field("Installed-Size")) > 0

    # dpkg-shlibdeps writes the lower bound that each of these libraries' symbol files give for what the program uses.
    needs = depends(field("Depends"))
    for library in ("libc6", "libqt6widgets6", "libqt6gui6", "libqt6core6", "libstdc++6"):
        assert library in needs, f"{library} missing from Depends: {needs}"
        assert (needs[library] or "").startswith(">= "), f"{library} has no lower bound: {needs}"
    assert "qt6-qpa-plugins" in needs, f"the platform plugins are missing from Depends: {needs}"

    listing = {}
    for line in layout.run("dpkg-deb", "-c", deb).stdout.splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        assert owner == "root/root", line
        listing[path.removeprefix("./")] = mode
    files = {path for path, mode in listing.items() if mode.startswith("-")}
    assert files == {f"usr/{name}" for name in layout.FILES}, sorted(files)
    assert listing["usr/bin/pbn-line"] == "-rwxr-xr-x"

    root = scratch / "root"
    layout.run("dpkg-deb", "-x", deb, root)
    layout.check_tree(root / "usr", source)
    sections = layout.run("readelf", "-S", root / "usr/bin/pbn-line").stdout
    assert ".symtab" not in sections and ".debug_info" not in sections, "the packaged program should be stripped"

    control = scratch / "control"
    layout.run("dpkg-deb", "-e", deb, control)
    sums = dict(reversed(line.split(None, 1)) for line in (control / "md5sums").read_text().splitlines())
    assert set(sums) == files
    for path, digest in sums.items():
        assert hashlib.md5((root / path).read_bytes()).hexdigest() == digest, path

    print(f"{deb.name}: {deb.stat().st_size} bytes; Depends: {field('Depends')}")


if __name__ == "__main__":
    main()
