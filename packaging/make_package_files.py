#!/usr/bin/env python3
"""Writes the files pbn-line installs from its sources: the metainfo with its releases, the changelogs, the man page.

Usage: make_package_files.py SOURCE OUT VERSION MAINTAINER DEBIAN_RELEASE. The releases of the metainfo and the Debian
changelog are taken from CHANGELOG.md, whose release headings read "## <version> - <yyyy-mm-dd>" and are followed by
a list of changes ("- " items, continued on lines indented by two blanks).
"""
import datetime
import email.utils
import gzip
import pathlib
import re
import sys
import textwrap
from xml.sax.saxutils import escape

METAINFO = "org.pbn_line.pbn_line.metainfo.xml"
HEADING = re.compile(r"## (\d+(?:\.\d+)*) - (\d{4}-\d{2}-\d{2})")


def releases(changelog):
    """The releases in the order the changelog lists them, newest first: (version, date, [change, ...])."""
    found = []
    for line in changelog.splitlines():
        heading = HEADING.fullmatch(line)
        if heading:
            found.append((heading.group(1), datetime.date.fromisoformat(heading.group(2)), []))
        elif found and line.startswith("- "):
            found[-1][2].append(line[2:].strip())
        elif found and line.startswith("  ") and found[-1][2]:
            found[-1][2][-1] += " " + line.strip()
        elif line.startswith("## ") or (found and line.strip()):
            sys.exit(f"CHANGELOG.md: cannot read {line!r}")
    if not found or not all(changes for _, _, changes in found):
        sys.exit("CHANGELOG.md: every release needs a heading and at least one change")
    return found


def metainfo(template, found):
    items = []
    for version, date, changes in found:
        items.append(f'    <release version="{version}" date="{date.isoformat()}">\n      <description>\n        <ul>')
        items += [f"          <li>{escape(change)}</li>" for change in changes]
        items.append("        </ul>\n      </description>\n    </release>")
    return template.replace("@RELEASES@", "  <releases>\n" + "\n".join(items) + "\n  </releases>")


def debian_changelog(found, maintainer, debian_release):
    entries = []
    for version, date, changes in found:
        when = email.utils.format_datetime(datetime.datetime.combine(date, datetime.time(), datetime.timezone.utc))
        body = "\n".join(textwrap.fill(change, 80, initial_indent="  * ", subsequent_indent="    ")
                         for change in changes)
        entries.append(f"pbn-line ({version}-{debian_release}) unstable; urgency=medium\n\n{body}\n\n"
                       f" -- {maintainer}  {when}\n")
    return "\n".join(entries)


def write_gzip(path, data):
    """Compresses as gzip -9n does: no name and no time stamp, so the same input always gives the same bytes."""
    with open(path, "wb") as raw, gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as out:
        out.write(data)


def main():
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    version, maintainer, debian_release = sys.argv[3:6]
    out.mkdir(parents=True, exist_ok=True)
    changelog = (source / "CHANGELOG.md").read_text(encoding="utf-8")
    found = releases(changelog)
    if found[0][0] != version:
        sys.exit(f"CHANGELOG.md: the newest release is {found[0][0]}, but the project's version is {version}")
    page = (source / "packaging" / "pbn-line.6").read_bytes()
    if f'"pbn-line {version}"'.encode() not in page.split(b"\n.TH ", 1)[1].split(b"\n", 1)[0]:
        sys.exit(f"pbn-line.6: the .TH line does not name pbn-line {version}")
    template = (source / "packaging" / f"{METAINFO}.in").read_text(encoding="utf-8")
    (out / METAINFO).write_text(metainfo(template, found), encoding="utf-8")
    write_gzip(out / "changelog.gz", changelog.encode())
    write_gzip(out / "changelog.Debian.gz", debian_changelog(found, maintainer, debian_release).encode())
    write_gzip(out / "pbn-line.6.gz", page)


if __name__ == "__main__":
    main()
