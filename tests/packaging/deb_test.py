#!/usr/bin/env python3
"""Packs the built tree into a .deb with cpack in a scratch folder, reads its control data and unpacks it."""
import gzip
import hashlib
import os
import pathlib
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layout  # noqa: E402
import startup_test  # noqa: E402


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
    hardened = sys.argv[4] == "hardened"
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
    assert files == {f"usr/{name}" for name in layout.FILES | layout.PACKAGE_ONLY}, sorted(files)
    assert listing[f"usr/{layout.BINARY}"] == "-rwxr-xr-x"

    root = scratch / "root"
    layout.run("dpkg-deb", "-x", deb, root)
    layout.check_tree(root / "usr", source, package=True)
    sections = layout.run("readelf", "-S", root / "usr" / layout.BINARY).stdout
    assert ".symtab" not in sections and ".debug_info" not in sections, "the packaged program should be stripped"

    control = scratch / "control"
    layout.run("dpkg-deb", "-e", deb, control)
    sums = dict(reversed(line.split(None, 1)) for line in (control / "md5sums").read_text().splitlines())
    assert set(sums) == files
    for path, digest in sums.items():
        assert hashlib.md5((root / path).read_bytes()).hexdigest() == digest, path

    check_lintian(deb, hardened)
    if hardened:
        check_hardening(root / "usr" / layout.BINARY)
    check_debian_changelog(root, source, version)
    check_found_when_installed(root, scratch)
    startup_test.check_window_icon(root / "usr" / layout.BINARY, scratch)
    print(f"{deb.name}: {deb.stat().st_size} bytes; Depends: {field('Depends')}")


def check_lintian(deb, hardened):
    """lintian, pedantic tags included, finds nothing to say: every tag is fixed or overridden with a reason. A
    sanitizer build leaves out fortify and bind-now, so there lintian may say so."""
    unhardened = [] if hardened else ["--suppress-tags", "hardening-no-bindnow,hardening-no-fortify-functions"]
    result = layout.run("lintian", "--info", "--display-info", "--pedantic", *unhardened, deb)
    assert not result.stdout.strip(), result.stdout


def check_hardening(binary):
    """hardening-check finds stack protector, fortify, PIE, full RELRO and bind-now. Control-flow protection is left
    out: Debian 12's own start-up objects (crt1.o, crti.o) carry no CET marking, so no program linked there has it."""
    layout.run("hardening-check", "--nocfprotection", binary)


def check_debian_changelog(root, source, version):
    """changelog.Debian.gz is CHANGELOG.md's newest release, in Debian's format, for this package version."""
    text = gzip.decompress((root / "usr" / layout.DEBIAN_CHANGELOG).read_bytes()).decode()
    assert text.startswith(f"pbn-line ({version}-1) unstable; urgency=medium\n"), text
    upstream = (source / "CHANGELOG.md").read_text()
    assert f"## {version} - " in upstream, f"CHANGELOG.md has no entry for {version}"
    metainfo = ElementTree.parse(root / "usr" / layout.METAINFO).getroot()
    newest = metainfo.find("releases/release")
    assert newest.get("version") == version, "the metainfo's newest release is this version"


def check_found_when_installed(root, scratch):
    """With the package's files where the system keeps them (bind-mounted in a private mount namespace, so the
    system is not touched), appstreamcli finds the component by its id, and man finds the page through MANPATH, and
    apropos by the words people search for."""
    usr = root / "usr" / "share"
    script = (f"mount --bind {usr}/metainfo /usr/share/metainfo && "
              f"mount --bind {usr}/applications /usr/share/applications && "
              f"appstreamcli get --no-cache --cachepath {scratch}/appstream-cache {layout.APP_ID}")
    # Root may make a mount namespace of its own; anyone else makes it inside a user namespace where they are root.
    as_root = [] if os.geteuid() == 0 else ["--map-root-user"]
    result = subprocess.run(["unshare", "--mount", *as_root, "sh", "-c", script],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, f"appstreamcli did not find {layout.APP_ID}:\n{result.stdout}{result.stderr}"
    assert f"Identifier: {layout.APP_ID} [desktop-application]" in result.stdout, result.stdout

    env = layout.man_environment(root)
    where = layout.run("man", "-w", "pbn-line", env=env).stdout.strip()
    assert where == str(usr / "man/man6/pbn-line.6.gz"), where
    page = subprocess.run(["man", "--warnings", "pbn-line"], env=env, capture_output=True, text=True, timeout=60)
    assert page.returncode == 0 and not page.stderr.strip(), page.stderr
    assert "pbn-line - solve one line of a paint-by-numbers (nonogram) puzzle" in page.stdout
    # apropos searches the index that mandb builds, here beside the scratch root's pages.
    layout.run("mandb", "--quiet", usr / "man", env=env)
    for word in ("nonogram", "paint-by-numbers"):
        found = layout.run("apropos", word, env=env).stdout
        assert found.startswith("pbn-line (6)"), f"apropos {word} found {found!r}"


if __name__ == "__main__":
    main()
