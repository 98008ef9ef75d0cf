#!/usr/bin/env python3
"""Builds the Debian source and binary packages with dpkg-buildpackage from a copy of the source, with umask 077, then
checks them with lintian, reads the .deb's control data and unpacks it."""
import argparse
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree

import layout
import startup_test


def package_version(source):
    return layout.run("dpkg-parsechangelog", "-S", "Version", cwd=source).stdout.strip()


def copy_source(source, target):
    """The files that git tracks, changes included, as a clean clone holds them, or without git every file but what
    the builds and the tests leave (.gitignore's names)."""
    listed = None
    if shutil.which("git"):
        listed = subprocess.run(["git", "-C", str(source), "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], capture_output=True, timeout=60)
    if listed and listed.returncode == 0:
        names = [name for name in listed.stdout.decode().split("\0") if name and (source / name).exists()]
        for name in names:
            (target / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source / name, target / name, follow_symlinks=False)
    else:
        def skipped(folder, names):
            ignored = (".git", ".cache", "build", "compile_commands.json", "__pycache__")
            return [name for name in names if name in ignored or name.startswith("obj-")]
        shutil.copytree(source, target, symlinks=True, dirs_exist_ok=True, ignore=skipped)


def build_packages(source, scratch):
    """dpkg-buildpackage -us -uc in a copy of the source under umask 077, without the build-time tests, which this
    tree's own tests already run; gives the .changes."""
    tree = scratch / "pbn-line"
    tree.mkdir()
    copy_source(source, tree)
    env = dict(os.environ, DEB_BUILD_OPTIONS="nocheck parallel=4", DEB_BUILD_PROFILES="nocheck")
    layout.run("dpkg-buildpackage", "-us", "-uc", cwd=tree, env=env, preexec_fn=lambda: os.umask(0o077), timeout=600)
    changes = list(scratch.glob("*.changes"))
    assert len(changes) == 1, changes
    return changes[0]


def depends(field):
    """The Depends field as {package: version constraint}, with no alternatives expected."""
    result = {}
    for part in field.split(","):
        match = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]*)(?:\s*\(([^)]*)\))?\s*", part)
        assert match, f"unexpected dependency {part!r}"
        result[match.group(1)] = match.group(2)
    return result


# Libraries the program links, each of which must be in Depends under the name of the package that holds it here.
LINKED_LIBRARIES = ("libc.so.6", "libQt6Widgets.so.6", "libQt6Gui.so.6", "libQt6Core.so.6", "libstdc++.so.6")


def library_package(soname):
    """The installed package that holds a shared library: a suite's own name for it, such as libqt6core6t64 after
    the 64-bit time transition."""
    multiarch = layout.run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").stdout.strip()
    owners = layout.run("dpkg-query", "-S", f"*/{multiarch}/{soname}").stdout.splitlines()
    packages = {line.split(":", 1)[0] for line in owners}
    assert len(packages) == 1, f"{soname} should be in exactly one installed package: {owners}"
    return packages.pop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scratch", nargs="?", help="a folder to build the packages in, emptied first "
                        "(default: a temporary one)")
    parser.add_argument("source", nargs="?", default=pathlib.Path(__file__).resolve().parents[2],
                        help="the source tree (default: the one that holds this script)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="pbn-line-deb-") as folder:
        check(layout.fresh(pathlib.Path(args.scratch or folder).resolve()), pathlib.Path(args.source).resolve())


def check(scratch, source):
    """Builds the packages from SOURCE in SCRATCH and checks them."""
    changes = build_packages(source, scratch)

    version = package_version(source)
    architecture = layout.run("dpkg", "--print-architecture").stdout.strip()
    packages = [deb for deb in scratch.glob("*.deb") if "-dbgsym_" not in deb.name]
    assert [deb.name for deb in packages] == [f"pbn-line_{version}_{architecture}.deb"], packages
    deb = packages[0]

    def field(name):
        return layout.run("dpkg-deb", "-f", deb, name).stdout.strip()

    assert field("Package") == "pbn-line"
    assert field("Version") == version
    assert field("Architecture") == architecture
    assert field("Section") == "games"
    assert re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>@\s]+>", field("Maintainer")), field("Maintainer")
    summary, *body = field("Description").splitlines()
    assert summary and body and all(len(line) <= 80 for line in body)
    assert int(field("Installed-Size")) > 0

    # dpkg-shlibdeps writes the lower bound that each of these libraries' symbol files give for what the program uses.
    needs = depends(field("Depends"))
    for library in (library_package(soname) for soname in LINKED_LIBRARIES):
        assert library in needs, f"{library} missing from Depends: {needs}"
        assert (needs[library] or "").startswith(">= "), f"{library} has no lower bound: {needs}"
    assert "qt6-qpa-plugins" in needs, f"the platform plugins are missing from Depends: {needs}"

    listing = {}
    for line in layout.run("dpkg-deb", "-c", deb).stdout.splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        assert owner == "root/root", line
        listing[path.removeprefix("./")] = mode
    files = {path for path, mode in listing.items() if mode.startswith("-")}
    assert files == {f"usr/{layout.packaged(name)}" for name in layout.FILES}, sorted(files)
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

    for path, mode in listing.items():
        assert mode.startswith("-") or mode == "drwxr-xr-x", f"{path} is {mode} though built with umask 077"

    check_lintian(changes, root, source)
    check_hardening(root / "usr" / layout.BINARY)
    check_releases(root, version)
    check_found_when_installed(root, scratch)
    startup_test.check_window_icon(root / "usr" / layout.BINARY, scratch)
    print(f"{deb.name}: {deb.stat().st_size} bytes; Depends: {field('Depends')}")


# Tags of newer lintians that the package cannot avoid while it builds on Debian 12, accepted by name here: an override
# of a tag that Debian 12's lintian does not know is an error there (alien-tag).
ACCEPTED_TAGS = {
    # appstreamcli validate-tree warns that the metainfo names no homepage: pbn-line has none yet. Accepted only
    # where the validation of the unpacked package finds nothing else.
    "appstream-metadata-validation-failed",
    # Debian 12's dpkg still takes a missing Rules-Requires-Root as binary-targets, which would need (fake)root.
    "redundant-rules-requires-root-no-field",
    # Debian 12's lintian asks for the Priority field (recommended-field) that newer ones call redundant.
    "redundant-priority-optional-field",
}


def overridden_tags(source):
    """The tags that debian/source/lintian-overrides names."""
    lines = (source / "debian/source/lintian-overrides").read_text().splitlines()
    return {line.split(":", 1)[1].split()[0] for line in lines if line.strip() and not line.startswith("#")}


def check_lintian(changes, root, source):
    """lintian on the source and binary packages, pedantic and info tags included, finds nothing to say: every tag is
    fixed, overridden in debian/ with a reason, or one of ACCEPTED_TAGS. A lintian that no longer finds what an
    override is for calls it unused; that is accepted for the overrides that debian/ names. appstreamcli
    validate-tree on the unpacked package must find nothing but the accepted findings."""
    result = layout.run("lintian", "--pedantic", "--info", changes, timeout=600)
    named = overridden_tags(source)
    for line in result.stdout.splitlines():
        if not line.strip() or line.startswith("N:"):
            continue
        tag = re.fullmatch(r"[EWIP]: pbn-line(?: source)?: (\S+)(?: (\S+))?.*", line)
        assert tag, result.stdout
        assert tag[1] in ACCEPTED_TAGS or (tag[1] == "unused-override" and tag[2] in named), result.stdout
    findings, output = layout.appstream_findings("validate-tree", root)
    assert set(findings) <= layout.accepted_appstream_findings(), output


def check_hardening(binary):
    """hardening-check finds stack protector, fortify, PIE, full RELRO and bind-now. Control-flow protection is left
    out: Debian 12's own start-up objects (crt1.o, crti.o) carry no CET marking, so no program linked there has it.
    Branch protection (BTI and PAC) is AArch64's alone, which hardening-check 2.25 asks of every architecture; it is
    left out elsewhere."""
    skipped = ["--nocfprotection"]
    usage = subprocess.run(["hardening-check", "--help"], capture_output=True, text=True, timeout=60).stdout
    offers_branch_check = "--nobranchprotection" in usage
    if offers_branch_check and layout.run("dpkg", "--print-architecture").stdout.strip() != "arm64":
        skipped.append("--nobranchprotection")
    layout.run("hardening-check", *skipped, binary)


def check_releases(root, version):
    """The metainfo's newest release is the package's version, the newest entry of debian/changelog."""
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
