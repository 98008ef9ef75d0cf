#!/usr/bin/env python3
"""The version check (packaging/version_check.cmake) passes on the source's own files and fails, naming the fault, on
copies where the metainfo's newest release, the man page's .TH line or its date disagree with the project's version."""
import argparse
import pathlib
import re
import subprocess
import tempfile

# (what is changed, the file, the text replaced, its replacement, what the failure names; None: the check passes).
CASES = [
    ("nothing", None, "", "", None),
    ("newest release", "metainfo", 'version="1.0.0"', 'version="1.0.1"', "the newest release is 1.0.1"),
    ("release date's day", "metainfo", 'date="2026-12-18"', 'date="2026-12-19"', "of 2026-12-18, but"),
    ("release date's month", "metainfo", 'date="2026-12-18"', 'date="2026-11-18"', "of 2026-12-18, but"),
    ("page's version", "man_page", '"pbn-line 1.0.0"', '"pbn-line 1.0.1"', "names pbn-line 1.0.1 of"),
    ("page's day", "man_page", " 2026-12-18 ", " 2026-12-17 ", "names pbn-line 1.0.0 of 2026-12-17"),
    ("page's month", "man_page", " 2026-12-18 ", " 2026-01-18 ", "names pbn-line 1.0.0 of 2026-01-18"),
    ("no .TH line", "man_page", ".TH PBN-LINE", ".\\\" PBN-LINE", "wants one line .TH"),
    ("two .TH lines", "man_page", ".SH NAME", '.TH PBN-LINE 6 2026-12-18 "pbn-line 1.0.0" "Games"\n.SH NAME',
     "wants one line .TH"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source", type=pathlib.Path, help="the source tree")
    parser.add_argument("--cmake", default="cmake", help="the cmake program (default: cmake on PATH)")
    arguments = parser.parse_args()
    source = arguments.source.resolve()
    files = {"metainfo": source / "packaging/org.pbn_line.pbn_line.metainfo.xml",
             "man_page": source / "packaging/pbn-line.6"}
    version = re.search(r"project\(pbn-line VERSION (\S+)", (source / "CMakeLists.txt").read_text())[1]
    for change, name, old, new, failure in CASES:
        with tempfile.TemporaryDirectory() as scratch:
            paths = {}
            for key, path in files.items():
                paths[key] = pathlib.Path(scratch) / path.name
                text = path.read_text()
                if key == name:
                    assert old in text, f"{change}: {old!r} is not in {path}"
                    text = text.replace(old, new, 1)
                paths[key].write_text(text)
            result = subprocess.run([arguments.cmake, f"-DVERSION={version}", f"-DMETAINFO={paths['metainfo']}",
                                     f"-DMAN_PAGE={paths['man_page']}", "-P",
                                     source / "packaging/version_check.cmake"],
                                    capture_output=True, text=True, timeout=60)
        output = " ".join((result.stdout + result.stderr).split())
        if failure is None:
            assert result.returncode == 0, f"{change}: the check failed:\n{output}"
        else:
            assert result.returncode != 0, f"{change}: the check passed, though it should fail naming {failure!r}"
            assert failure in output, f"{change}: the failure does not name {failure!r}:\n{output}"
    print(f"the version check: {len(CASES)} cases: ok")


if __name__ == "__main__":
    main()
