"""The table of lines that the window's tests solve through the window (window_lines.json), and what the solver makes
of a line, asked of the solve_line_oracle program."""
import json
import os
import subprocess

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "window_lines.json")


def window_lines():
    """The table's rows: each a name, the first boxes' clue texts, the marks set before Go! and the Go! presses."""
    with open(TABLE, encoding="utf-8") as table:
        return json.load(table)["lines"]


def default_oracle(program):
    """Where solve_line_oracle is in the build tree that built the program (TREE/window/pbn-line)."""
    tree = os.path.dirname(os.path.dirname(os.path.abspath(program)))
    return os.path.join(tree, "tests", "window", "solve_line_oracle")


class Oracle:
    """The solver, as the solve_line_oracle program runs it."""

    def __init__(self, program):
        if not os.access(program, os.X_OK):
            raise FileNotFoundError(f"no solve_line_oracle at {program}: build the tree, or name it with --oracle")
        self.program = program

    def solve(self, line, clue_texts):
        """The marks and the title that the solver gives for a line and the clue texts the window shows."""
        result = subprocess.run([self.program, line, *clue_texts], capture_output=True, text=True, check=True,
                                timeout=20)
        solved, title = result.stdout.rstrip("\n").split("\t")
        return solved, title
