#!/usr/bin/env python3
"""Checks the project's own checks on the smallest scratch trees: scripts/lint fails, naming the finding, on a bare
add_test outside the registration helpers and on one pycodestyle or one pyflakes finding, and passes a clean tree; the
configure fails on a test registered without a label; and a Python test that skips is reported skipped by CTest."""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parents[1]

# Each case: the files of a scratch tree beside a copy of scripts/lint, and a line that its output must hold, or None
# for a tree that must pass.
LINT_CASES = [
    ("clean", {"bench/CMakeLists.txt": "pbn_add_test(NAME timed LABEL unit COMMAND true)\n",
               "tool.py": '"""A clean file."""\nprint(1)\n'}, None),
    ("bare add_test in bench/", {"bench/CMakeLists.txt": "add_test(NAME bare_bench COMMAND true)\n"},
     "bench/CMakeLists.txt:1:add_test(NAME bare_bench COMMAND true)"),
    ("gtest_discover_tests in a test folder", {"tests/solver/CMakeLists.txt": "\ngtest_discover_tests(solver_tests)\n"},
     "tests/solver/CMakeLists.txt:2:gtest_discover_tests(solver_tests)"),
    ("one pycodestyle finding", {"tool.py": '"""A file."""\nx=1\n'}, "tool.py:2:2: E225"),
    ("one pyflakes finding", {"tool.py": '"""A file."""\nimport os\n'}, "tool.py:2:1: 'os' imported but unused"),
]

SCRATCH_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(scratch NONE)
enable_testing()
include({registration})
find_package(Python3 REQUIRED COMPONENTS Interpreter)
{registrations}
"""


def write_tree(root, files):
    """Writes each file of FILES (path: text) under ROOT."""
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)


def check_lint(scratch):
    """Runs a copy of scripts/lint in a scratch tree per case, with a compilation database that lists no file."""
    for name, files, finding in LINT_CASES:
        root = scratch / name.replace(" ", "_").replace("/", "")
        write_tree(root, files)
        write_tree(root, {"tests/test_registration.cmake": "add_test(NAME ${name} COMMAND ${command})\n",
                          "build/release/compile_commands.json": "[]\n"})
        (root / "scripts").mkdir()
        shutil.copy(SOURCE / "scripts" / "lint", root / "scripts" / "lint")
        lint = subprocess.run([root / "scripts" / "lint"], capture_output=True, text=True, timeout=60)
        output = lint.stdout + lint.stderr
        if finding is None:
            assert lint.returncode == 0, f"scripts/lint on the tree '{name}': status {lint.returncode}\n{output}"
        else:
            assert lint.returncode != 0, f"scripts/lint passes the tree '{name}'\n{output}"
            assert finding in output, f"scripts/lint on the tree '{name}' does not say {finding!r}\n{output}"


def configure(scratch, name, registrations):
    """Configures a scratch project that includes the registration helpers and makes REGISTRATIONS."""
    root = scratch / name
    write_tree(root, {"CMakeLists.txt": SCRATCH_PROJECT.format(
        registration=SOURCE / "tests" / "test_registration.cmake", registrations=registrations)})
    return subprocess.run(["cmake", "-S", root, "-B", root / "build", f"-DPython3_EXECUTABLE={sys.executable}"],
                          capture_output=True, text=True, timeout=120)


def check_registration(scratch):
    """A test without a label or with one of no group fails the configure, naming it; a skipping Python test is
    reported skipped."""
    for name, label in (("unlabelled", ""), ("mislabelled", "LABEL integration")):
        wrong = configure(scratch, name, f"pbn_add_test(NAME {name}_test {label} COMMAND true)")
        assert wrong.returncode != 0, f"a test {name} configures\n{wrong.stdout}"
        assert f"Test {name}_test: LABEL must be one of" in wrong.stderr, wrong.stderr

    support = SOURCE / "tests" / "support"
    write_tree(scratch / "skips", {"skips.py": f"import sys\nsys.path.insert(0, {str(support)!r})\nimport skipping\n"
                                               "skipping.skip('the scratch test cannot run')\n"})
    skips = configure(scratch, "skips", "pbn_add_python_test(NAME skips LABEL unit SCRIPT skips.py)")
    assert skips.returncode == 0, skips.stderr
    ctest = subprocess.run(["ctest", "--test-dir", scratch / "skips" / "build", "--output-on-failure"],
                           capture_output=True, text=True, timeout=120)
    assert ctest.returncode == 0 and "***Skipped" in ctest.stdout, \
        f"a test that skips is not reported skipped\n{ctest.stdout}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scratch", help="a folder for the scratch trees (default: a temporary one)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="pbn-line-checks-") as folder:
        scratch = pathlib.Path(args.scratch or folder).resolve()
        if args.scratch:
            shutil.rmtree(scratch, ignore_errors=True)
        scratch.mkdir(parents=True, exist_ok=True)
        check_lint(scratch)
        check_registration(scratch)
    print("the project's checks: ok")


if __name__ == "__main__":
    main()
