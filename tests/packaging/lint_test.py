#!/usr/bin/env python3
"""Lints the man page, the desktop entry and the metainfo with the checkers distributions use."""
import argparse
import pathlib
import subprocess

import layout


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source", help="the source tree, e.g. .")
    source = pathlib.Path(parser.parse_args().source).resolve()
    page = source / "packaging" / "pbn-line.6"
    layout.quiet("mandoc", "-T", "lint", "-W", "all", page)
    rendered = subprocess.run(["man", "--warnings", "-l", str(page)], env=layout.man_environment("/nonexistent"),
                              capture_output=True, text=True, timeout=60)
    assert rendered.returncode == 0 and not rendered.stderr.strip(), rendered.stderr
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "TITLE CODES", "OPTIONS", "FILES", "EXIT STATUS"):
        assert f"\n{section}\n" in rendered.stdout, f"the man page has no {section} section"
    layout.check_desktop_entry(source / "packaging" / f"{layout.APP_ID}.desktop")
    layout.check_metainfo(source / "packaging" / f"{layout.APP_ID}.metainfo.xml")
    print("man page, desktop entry and metainfo lint: ok")


if __name__ == "__main__":
    main()
