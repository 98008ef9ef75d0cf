#!/usr/bin/env python3
"""Runs the real Orca screen reader against the real pbn-line under Xvfb, on a private session bus and accessibility
bus, with a stand-in speech server that records every text Orca speaks. Presses the keys a blind user would and checks
the facts in what Orca says (numbers, marks, codes, not its wording) and what the program then holds, read over AT-SPI.
Writes what Orca said at each step to transcript.txt in the output folder, and Orca's debug log to orca-debug.out
there when PBN_ORCA_DEBUG is set."""
import fcntl
import html
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))

import xclient  # noqa: E402
from atspi_client import CELLS, MARK_OF_WORD, AccessibilityBus, EventLog, Window, codes, find_window, pump  # noqa: E402
from end_to_end_support import RunningProgram, centre_of_cell, with_leak_suppressions  # noqa: E402

from gi.repository import Atspi  # noqa: E402

# ctest reports a test that exits with this status as skipped.
SKIPPED = 77
# Orca counts a key pressed again within its double-press time as a double press, which its flat review commands do
# not take; the settings below shorten that time, and the same key is never sent again sooner than this.
DOUBLE_PRESS_SECONDS = 0.05
SAME_KEY_GAP = 0.12
# Orca speaks its answer to one key in a burst, with pauses of up to a tenth of a second inside it.
QUIET_SECONDS = 0.3
CELL_NAME = re.compile(r"Cell (\d+) (blank|painted|crossed)")


class SpeechRecorder:
    """A stand-in for speech-dispatcher on a Unix socket: answers the SSIP commands that Orca's speech-dispatcher client
    sends and records every text, character and key it is asked to speak, as plain text; ends with the with-block."""

    def __init__(self, path):
        self.path = path
        self.spoken = []
        self.changed = threading.Condition()
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(4)
        self.messages = 0

    def __enter__(self):
        threading.Thread(target=self._accept, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.close()

    def _accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection):
        reader = connection.makefile("rb")

        def reply(code, message, lines=()):
            text = "".join(f"{code}-{line}\r\n" for line in lines) + f"{code} {message}\r\n"
            connection.sendall(text.encode())

        def queued(text):
            self._record(text)
            self.messages += 1
            reply(225, "OK MESSAGE QUEUED", [str(self.messages)])

        with connection, reader:
            for raw in reader:
                words = raw.decode("utf-8", "replace").rstrip("\r\n").split(" ")
                command = words[0].upper()
                if command == "SPEAK":
                    reply(230, "OK RECEIVING DATA")
                    data = []
                    for line in reader:
                        line = line.decode("utf-8", "replace").rstrip("\r\n")
                        if line == ".":
                            break
                        data.append(line[1:] if line.startswith("..") else line)
                    queued("\n".join(data))
                elif command in ("CHAR", "KEY", "SOUND_ICON"):
                    queued(" ".join(words[1:]))
                elif command == "HISTORY":
                    reply(245, "OK CLIENT ID SENT", ["1"])
                elif command == "LIST" and words[1:2] == ["OUTPUT_MODULES"]:
                    reply(250, "OK MODULE LIST SENT", ["recorder"])
                elif command == "LIST":
                    reply(249, "OK VOICE LIST SENT", ["recorder\ten\tnone"])
                elif command == "GET":
                    reply(251, "OK GET RETURNED", ["0"])
                elif command == "QUIT":
                    reply(231, "HAPPY HACKING")
                    return
                else:
                    reply(200, "OK")

    def _record(self, text):
        # Orca speaks SSML: the tags are markup, the entities stand for characters.
        text = html.unescape(re.sub(r"<[^>]*>", "", text)).strip()
        if text:
            with self.changed:
                self.spoken.append(text)
                self.changed.notify_all()

    def mark(self):
        """A place in the record, to read what was spoken after it."""
        with self.changed:
            return len(self.spoken)

    def since(self, mark):
        with self.changed:
            return self.spoken[mark:]

    def wait(self, mark, done, timeout=10):
        """Waits until done(the texts spoken since mark) is true; returns those texts, or None after the timeout."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while not done(self.spoken[mark:]):
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)
            return self.spoken[mark:]

    def settle(self, mark, quiet=QUIET_SECONDS, timeout=10):
        """Waits until something was spoken since mark and then nothing more for the quiet time, as when Orca has
        finished answering a key; returns the texts spoken since mark, or None when nothing was within the timeout."""
        if self.wait(mark, bool, timeout) is None:
            return None
        with self.changed:
            while True:
                count = len(self.spoken)
                self.changed.wait(quiet)
                if len(self.spoken) == count:
                    return self.spoken[mark:]


class Orca:
    """Orca started with settings of its own in a private folder, speaking to the recorder; ends with the with-block."""

    def __init__(self, env, folder, debug_file):
        prefs = os.path.join(folder, "orca")
        os.makedirs(prefs)
        # The default profile with one change: a short double-press time, so that the test's keys stay single presses.
        settings = {"general": {"doubleClickTimeout": DOUBLE_PRESS_SECONDS},
                    "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {},
                                             "keybindings": {}}},
                    "pronunciations": {}, "keybindings": {}}
        with open(os.path.join(prefs, "user-settings.conf"), "w") as file:
            json.dump(settings, file)
        self.log = open(os.path.join(folder, "orca.log"), "w+")
        debug = ["--debug-file", debug_file] if debug_file else []
        # Not --replace: that kills every Orca of the user, the desktop's own among them.
        self.process = subprocess.Popen(["orca", "--user-prefs", prefs, *debug],
                                        env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def __enter__(self):
        return self

    def output(self):
        self.log.seek(0)
        return self.log.read()

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def other_orcas():
    """The ids of the Orca processes this user runs; Orca starts only where there is none."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return found.stdout.split()


def wait_for_orca_alone(lock, timeout=180):
    """Takes the lock that this test's runs share, then waits until no other Orca of this user runs; false if one
    still runs after the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            break
        except BlockingIOError:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.2)
    while other_orcas():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)
    return True


def orca_version():
    try:
        output = subprocess.run(["orca", "--version"], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    found = re.search(r"(\d+)\.(\d+)", output)
    return (int(found[1]), int(found[2])) if found else None


class Keyboard:
    """Presses keys as a user does, through the X server's test extension; a keypad key, which Orca takes, is never
    sent twice within Orca's double-press time."""

    def __init__(self, display):
        self.display = display
        self.last = None, 0.0

    def xdotool(self, *args):
        xclient.xdotool(self.display, *args)

    def press(self, *keys, orca_modifier=False):
        for key in keys:
            if key.startswith("KP_") and self.last[0] == (key, orca_modifier):
                time.sleep(max(0.0, self.last[1] + SAME_KEY_GAP - time.monotonic()))
            if orca_modifier:
                self.xdotool("keydown", "Insert", "key", key, "keyup", "Insert")
            else:
                self.xdotool("key", key)
            self.last = (key, orca_modifier), time.monotonic()

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)
        self.last = None, 0.0


def cells_in(texts):
    """The marks of the cells named in spoken texts, as {cell number: mark}, the last word heard for each."""
    return {int(number): MARK_OF_WORD[word] for text in texts for number, word in CELL_NAME.findall(text)}


def numbers_in(text):
    return [int(n) for n in re.findall(r"-?\d+", text)]


def codes_in(texts):
    """The numbers of the first spoken text that holds 15 of them, as a title read aloud does; None if none does."""
    for text in texts:
        if len(numbers_in(text)) == CELLS:
            return numbers_in(text)
    return None


class Session:
    """One run: Orca, the program, the recorder and the transcript, with the steps a user takes."""

    def __init__(self, recorder, keyboard, transcript, version):
        self.recorder, self.keyboard, self.transcript = recorder, keyboard, transcript
        self.window = self.log = None
        self.version = ".".join(map(str, version))
        # Orca 51 (Debian testing) answers some keys that the X test extension sends under Xvfb later than Qt waits,
        # or not as its commands; Orca 43 and 48 (Debian 12 and 13) take them all.
        self.keys_reliable = version < (49, 0)
        # Orca 43 takes a window's new name from the event, where Qt sends the window itself, and so says nothing.
        self.speaks_new_titles = version >= (48, 0)

    def step(self, name):
        self.transcript.write(f"\n== {name}\n")
        print(f"-- {name}")
        return self.recorder.mark()

    def heard(self, mark):
        texts = self.recorder.since(mark)
        for text in texts:
            self.transcript.write(f"{text}\n")
            print(f"   spoken: {text!r}")
        return texts

    def skip(self, what, why):
        self.transcript.write(f"SKIP {what}: {why}\n")
        print(f"SKIP {what}: {why}")

    def line(self):
        for cell in self.window.cells:
            cell.clear_cache()
        return self.window.line()

    def wait_for_line(self, expected, timeout=10):
        deadline = time.monotonic() + timeout
        while self.line() != expected and time.monotonic() < deadline:
            pump(0.02)
        return self.line()

    def review(self, key, orca_modifier=False):
        """Presses a key and returns what Orca said to it, once it has finished; None when it said nothing."""
        mark = self.recorder.mark()
        self.keyboard.press(key, orca_modifier=orca_modifier)
        return self.recorder.settle(mark)

    def review_to_cell(self, number):
        """Moves the flat review along the line, item by item, to a cell; false when it does not get there. Orca 51
        reads each word of a cell's name as an item of its own, older ones the whole name."""
        heard = ""
        for _ in range(3 * (CELLS + 8)):
            texts = self.review("KP_Right")
            if texts is None:
                return False
            heard = " ".join([heard, *texts])
            if re.search(rf"\bCell {number}( (blank|painted|crossed))?$", heard):
                return True
            if any(int(n) > number for n in re.findall(r"\bCell (\d+)", heard)):
                return False
        return False

    def marked_once(self, what, number, mark_char, act, by_orca=False):
        """Runs act(), which should mark one cell, and checks that the cell changed to the mark once, and no other."""
        log = self.log
        log.take(self.window)
        before = self.line()
        act()
        after = before[:number - 1] + mark_char + before[number:]
        self.wait_for_line(after)
        # A doubled click's second press comes milliseconds after the first; this leaves it ample time to arrive.
        pump(0.3)
        got = self.line(), log.take(self.window)[0]
        if by_orca and not self.keys_reliable and got == (before, 0):
            self.skip(what, f"Orca {self.version} did not take the key from the X test extension as its command")
        else:
            assert got == (after, 1), f"{what}: {got}"


def run(program, session, display, env):
    recorder, keys = session.recorder, session.keyboard

    mark = session.step("opening the window")
    with RunningProgram(program, display, env) as running:
        keys.xdotool("windowfocus", "--sync", running.window)
        texts = recorder.wait(mark, lambda t: "Clue 1" in " ".join(t))
        recorder.settle(mark)
        session.heard(mark)
        assert any("Form1" in t for t in texts or []), "the frame spoken by its title"
        assert texts is not None, "Clue 1 spoken"
        Atspi.init()
        session.window = window = Window(find_window(program))
        session.log = EventLog()

        mark = session.step('typing "10" at start')
        keys.type("10")
        deadline = time.monotonic() + 10
        while window.clue_texts()[0] != "10" and time.monotonic() < deadline:
            pump(0.02)
        recorder.settle(mark)
        session.heard(mark)
        assert window.clue_texts()[0] == "10", f"Clue 1 after typing 10: {window.clue_texts()[0]}"

        mark = session.step("Tab to Go! and press it with Space")
        keys.press(*["Tab"] * 8)
        recorder.wait(mark, lambda t: any("Go!" in x for x in t))
        keys.press("space")
        solved = ".....#####....."
        title = numbers_in(codes((-1, 5), (2, 5), (-1, 5)))
        assert session.wait_for_line(solved) == solved, f"cells after Go!: {session.line()}"
        spoken = recorder.wait(mark, lambda t: codes_in(t) is not None, 2)
        recorder.settle(mark)
        session.heard(mark)
        if spoken is None and not session.speaks_new_titles:
            session.skip("Go!'s title spoken when it changes", f"Orca {session.version} says nothing of a Qt window's "
                                                               "name change")
        else:
            assert codes_in(spoken or []) == title, f"Go!'s title spoken when it changes: {codes_in(spoken or [])}"

        mark = session.step("read the title (Orca+KP_Enter)")
        session.review("KP_Enter", orca_modifier=True)
        heard = codes_in(session.heard(mark))
        if heard is None and not session.keys_reliable:
            session.skip("the 15 codes spoken", f"Orca {session.version} did not take Insert from the X test extension "
                                                "as its modifier")
        else:
            assert heard == title, f"the 15 codes spoken: {heard}"

        def review_line(step, key):
            mark = session.step(step)
            session.review("KP_Subtract")
            if "Leaving" in " ".join(session.recorder.since(mark)):
                session.review("KP_Subtract")
            spoken = session.review(key)
            session.heard(mark)
            heard = cells_in(spoken or [])
            return "".join(heard.get(i + 1, "?") for i in range(CELLS))

        reviewed = review_line("flat review of the line (KP_Subtract, KP_Home)", "KP_Home")
        assert reviewed == solved, f"cells spoken in flat review: {reviewed}"

        for number, key, word, mark_char in [(1, "KP_Divide", "paints", "#"), (2, "KP_Multiply", "crosses", "x")]:
            mark = session.step(f"{key} on reviewed cell {number}")
            reached = session.review_to_cell(number)
            if not reached and not session.keys_reliable:
                session.heard(mark)
                session.skip(f"{key} {word} cell {number} once", f"Orca {session.version} let a flat review key "
                             "through to the window, having answered later than Qt waits, and so left flat review")
                continue
            assert reached, f"flat review reached cell {number}"
            session.marked_once(f"{key} {word} cell {number} once", number, mark_char, lambda: session.review(key),
                                by_orca=True)
            session.heard(mark)

        line = session.line()
        reviewed = review_line("flat review again (KP_Subtract twice, KP_Home)", "KP_Home")
        assert reviewed == line, f"cells spoken after marking: {reviewed}"

        # Two presses a few milliseconds apart, as Orca's doubled click arrives, whichever way Orca's timing goes.
        for number, button, mark_char in [(4, 1, "#"), (5, 3, "x")]:
            session.step(f"two presses of button {button} 2 ms apart on cell {number}")
            x, y = centre_of_cell(number - 1)
            session.marked_once(f"button {button} twice on cell {number}: marked once", number, mark_char,
                                lambda: keys.xdotool("mousemove", "--window", running.window, x, y, "mousedown", button,
                                                     "mouseup", button, "sleep", "0.002", "mousedown", button,
                                                     "mouseup", button))

        status = running.close()[0]
        assert status == 0, f"exit status after closing the window: {status}"


def main():
    program, out_dir = sys.argv[1], sys.argv[2]
    version = orca_version() if shutil.which("orca") else None
    if version is None:
        print("SKIP the Orca test: orca is not installed")
        return SKIPPED
    print(f"Orca {'.'.join(map(str, version))}")
    os.makedirs(out_dir, exist_ok=True)
    # Orca runs once per user, so the test's runs in several build trees take turns.
    lock = open(os.path.join(tempfile.gettempdir(), f"pbn-line-orca-test-{os.getuid()}.lock"), "w")
    if not wait_for_orca_alone(lock):
        print("SKIP the Orca test: another Orca of this user kept running, and Orca runs once per user")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="pbn-orca-") as folder, \
            SpeechRecorder(os.path.join(folder, "speechd.sock")) as recorder, \
            xclient.XServer() as server, AccessibilityBus(server.display) as bus, \
            open(os.path.join(out_dir, "transcript.txt"), "w") as transcript:
        env = bus.environment(server.environment())
        for name in ("config", "data", "cache", "runtime", "home"):
            os.makedirs(os.path.join(folder, name), mode=0o700)
        # Orca's own folders, a memory store for its desktop settings, and English, so its wording does not vary.
        env.update(HOME=os.path.join(folder, "home"), XDG_CONFIG_HOME=os.path.join(folder, "config"),
                   XDG_DATA_HOME=os.path.join(folder, "data"), XDG_CACHE_HOME=os.path.join(folder, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(folder, "runtime"), GSETTINGS_BACKEND="memory",
                   SPEECHD_ADDRESS=f"unix_socket:{recorder.path}", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("LANGUAGE", None)
        os.environ.update(DISPLAY=server.display, DBUS_SESSION_BUS_ADDRESS=bus.address)
        session = Session(recorder, Keyboard(server.display), transcript, version)
        mark = session.step("starting Orca")
        # Orca's debug log slows its answers to keys, which Qt waits for only briefly before giving them to the window.
        debug_file = os.path.join(out_dir, "orca-debug.out") if os.environ.get("PBN_ORCA_DEBUG") else None
        with Orca(env, folder, debug_file) as orca:
            started = recorder.wait(mark, lambda t: bool(t), 30)
            session.heard(mark)
            if started is None:
                print(orca.output())
                raise AssertionError("Orca did not speak at start")
            run(program, session, server.display, with_leak_suppressions(env))
    return 0


if __name__ == "__main__":
    sys.exit(main())
