#!/usr/bin/env python3
"""Runs the real Orca screen reader against the real pbn-line under Xvfb, on a private session bus and accessibility
bus, with a stand-in speech server that records every text Orca speaks. Presses the keys a blind user would and checks
the facts in what Orca says (numbers, marks, codes, not its wording) and what the program then holds, read over AT-SPI:
among them that Orca speaks the title at each Go!, the same title included, a cell's new mark after a review click and
Clear. Orca runs in a PID namespace of its own where the machine allows one, so another Orca of the user neither stops
it nor is seen by it; elsewhere the test waits until no other Orca of the user runs. PBN_ORCA_LAYOUT=laptop gives Orca
the commands in its laptop layout. Writes what Orca said at each step to transcript.txt in the output folder, and
Orca's debug log to orca-debug.out there when PBN_ORCA_DEBUG is set."""
import argparse
import fcntl
import html
import json
import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))

import skipping  # noqa: E402
import xclient  # noqa: E402
from Xlib import X, XK, display as xdisplay  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from atspi_client import CELLS, MARK_OF_WORD, AccessibilityBus, EventLog, Window, codes, find_window, pump  # noqa: E402
from end_to_end_support import RunningProgram, centre_of_cell, with_leak_suppressions  # noqa: E402

from gi.repository import Atspi  # noqa: E402

# Orca counts a key pressed again within its double-press time as a double press, which its flat review commands do
# not take; the settings below shorten that time, and the same key is never sent again sooner than this.
DOUBLE_PRESS_SECONDS = 0.05
SAME_KEY_GAP = 0.12
# Orca speaks its answer to one key in a burst, with pauses of up to a tenth of a second inside it.
QUIET_SECONDS = 0.3
# The one time limit of each wait for what Orca says or the program does, ample on a loaded machine.
WAIT_SECONDS = 60
# What Orca must listen for before the window opens, as the AT-SPI registry names it: Orca 48 and later say they are on
# before they register their listeners, and a window that becomes active in between is never spoken.
ORCA_LISTENS_FOR = {"Window:Activate:", "Object:StateChanged:Focused"}
CELL_NAME = re.compile(r"Cell (\d+) (blank|painted|crossed)")
# What Orca 51 says when the Orca modifier goes down, with key echo on.
MODIFIER_ECHOES = {"insert", "caps lock"}
# What Orca echoes of the keys the test presses, before it answers them: Orca 43 and 48 name the keypad's signs, Orca 51
# says the signs themselves.
ECHOES = MODIFIER_ECHOES | {"space", "tab", "enter", "dash", "slash", "star", "-", "/", "*"}
# The Orca commands the test gives, as (key, with the Orca modifier) in each of Orca's keyboard layouts, and the
# layout's Orca modifier; PBN_ORCA_LAYOUT=laptop runs the test with the laptop layout.
LAYOUTS = {
    "desktop": {"modifier": "Insert", "flat review": ("KP_Subtract", False), "previous line": ("KP_Home", False),
                "next item": ("KP_Right", False), "previous item": ("KP_Left", False),
                "current line": ("KP_Up", False), "left click": ("KP_Divide", False),
                "right click": ("KP_Multiply", False), "title": ("KP_Enter", True)},
    "laptop": {"modifier": "Caps_Lock", "flat review": ("p", True), "previous line": ("u", True),
               "next item": ("l", True), "previous item": ("j", True),
               "current line": ("i", True), "left click": ("7", True), "right click": ("8", True),
               "title": ("slash", True)},
}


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

    def wait(self, mark, done, timeout=WAIT_SECONDS):
        """Waits until done(the texts spoken since mark) is true; returns those texts, or None after the timeout."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while not done(self.spoken[mark:]):
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)
            return self.spoken[mark:]

    def settle(self, mark, done=bool, timeout=WAIT_SECONDS):
        """Waits until done(the texts spoken since mark) is true, by default until anything was spoken, and then until
        nothing more is for the quiet time, as when Orca has finished answering a key; returns the texts spoken since
        mark, or None when done was not true within the timeout."""
        if self.wait(mark, done, timeout) is None:
            return None
        with self.changed:
            while True:
                count = len(self.spoken)
                self.changed.wait(QUIET_SECONDS)
                if len(self.spoken) == count:
                    return self.spoken[mark:]


class Orca:
    """Orca started with settings of its own in a private folder, speaking to the recorder; ends with the with-block."""

    def __init__(self, env, folder, debug_file, namespace, layout):
        prefs = os.path.join(folder, "orca")
        os.makedirs(prefs)
        # The default profile with one change: a short double-press time, so that the test's keys stay single presses.
        general = {"doubleClickTimeout": DOUBLE_PRESS_SECONDS}
        if layout == "laptop":
            general.update(keyboardLayout=2, orcaModifierKeys=["Caps_Lock", "Shift_Lock"])
        settings = {"general": general,
                    "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {},
                                             "keybindings": {}}},
                    "pronunciations": {}, "keybindings": {}}
        with open(os.path.join(prefs, "user-settings.conf"), "w") as file:
            json.dump(settings, file)
        self.log = open(os.path.join(folder, "orca.log"), "w+")
        debug = ["--debug-file", debug_file] if debug_file else []
        # Not --replace: that kills every Orca of the user, the desktop's own among them.
        self.process = subprocess.Popen([*namespace, "orca", "--user-prefs", prefs, *debug],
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


def own_pid_namespace():
    """The command that starts a program in a PID namespace of its own, with a /proc that shows only that namespace,
    where Orca sees no other Orca of the user and the test's Orca can reach no other process; None where the machine
    allows none (not root, and no unprivileged user namespaces)."""
    command = ["unshare", "--pid", "--fork", "--kill-child", "--mount-proc"]
    if os.getuid() != 0:
        command.insert(1, "--map-current-user")
    try:
        tried = subprocess.run([*command, "true"], capture_output=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return command if tried.returncode == 0 else None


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


def wait_for_listeners(bus, events, timeout=WAIT_SECONDS):
    """Waits until the clients of the accessibility bus listen for every one of the events; false if they do not
    within the timeout."""
    deadline = time.monotonic() + timeout
    while not events <= bus.listened_events():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def orca_version():
    try:
        output = subprocess.run(["orca", "--version"], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    found = re.search(r"(\d+)\.(\d+)", output)
    return (int(found[1]), int(found[2])) if found else None


class Keyboard:
    """Presses keys as a user does, by keycode through the X server's test extension, each held down for a tenth of a
    second; a keypad key, which Orca takes, is never sent twice within Orca's double-press time. Orca restarts flat
    review on a key pressed and released back to back, and testing's xdotool sends Alt with some keypad keys, which
    Orca does not then take as its commands."""

    HOLD_SECONDS = 0.1

    def __init__(self, display, modifier):
        self.display = display
        self.modifier = modifier
        self.dpy = xdisplay.Display(display)
        self.last = None, 0.0

    def xdotool(self, *args):
        xclient.xdotool(self.display, *args)

    def focus_root(self):
        """Gives the root window the keyboard focus: with no window manager the focus is PointerRoot, where at-spi's
        key grabs fail and Orca does not take its modifier."""
        self.dpy.set_input_focus(self.dpy.screen().root, X.RevertToPointerRoot, X.CurrentTime)
        self.dpy.sync()

    def _send(self, kind, key):
        keycode = self.dpy.keysym_to_keycode(XK.string_to_keysym(key))
        if not keycode:
            raise RuntimeError(f"no key sends {key}")
        xtest.fake_input(self.dpy, kind, keycode)
        self.dpy.sync()

    def press(self, *keys, orca_modifier=False):
        for key in keys:
            if (key.startswith("KP_") or orca_modifier) and self.last[0] == (key, orca_modifier):
                time.sleep(max(0.0, self.last[1] + SAME_KEY_GAP - time.monotonic()))
            if orca_modifier:
                self._send(X.KeyPress, self.modifier)
            self._send(X.KeyPress, key)
            time.sleep(self.HOLD_SECONDS)
            self._send(X.KeyRelease, key)
            if orca_modifier:
                self._send(X.KeyRelease, self.modifier)
            self.last = (key, orca_modifier), time.monotonic()

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)
        self.last = None, 0.0

    def close(self):
        self.dpy.close()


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

    def __init__(self, recorder, keyboard, transcript, version, layout):
        self.recorder, self.keyboard, self.transcript = recorder, keyboard, transcript
        self.window = self.log = None
        self.commands = LAYOUTS[layout]
        self.version = ".".join(map(str, version))
        # Orca 43 (Debian 12) takes a window's new name from the event, where Qt sends the window itself, and so says
        # nothing of it; it has no announcements either, which Qt 6.4 cannot send anyway.
        self.speaks_changes = version >= (48, 0)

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

    def check_spoken(self, what, got, expected):
        """Checks something Orca should say of a change; Orca 43 says nothing of any, which is named, not failed."""
        if self.speaks_changes:
            assert got == expected, f"{what}: {got!r}, expected {expected!r}"
        else:
            self.skip(what, f"Orca {self.version} speaks neither a window's name change nor an announcement")

    def line(self):
        for cell in self.window.cells:
            cell.clear_cache()
        return self.window.line()

    def wait_for_line(self, expected, timeout=WAIT_SECONDS):
        deadline = time.monotonic() + timeout
        while self.line() != expected and time.monotonic() < deadline:
            pump(0.02)
        return self.line()

    def key_name(self, command):
        """How the key of a command is written: KP_Subtract, Orca+p."""
        key, orca_modifier = self.commands[command]
        return f"Orca+{key}" if orca_modifier else key

    def review(self, command, done=None):
        """Gives Orca a command with its key and returns what Orca said to it, once done(the texts) is true, by default
        once it said more than the keys' echoes, and it has finished; None when done was not true in time."""
        mark = self.recorder.mark()
        key, orca_modifier = self.commands[command]
        self.keyboard.press(key, orca_modifier=orca_modifier)
        return self.recorder.settle(mark, done or said_more_than_echoes)

    def review_to_cell(self, number):
        """Moves the flat review along the line, item by item, to a cell; false when it does not get there. Orca 51
        reads each word of a cell's name as an item of its own, older ones the whole name."""
        heard = ""
        for _ in range(3 * (CELLS + 8)):
            # Orca 51 on a loaded machine now and then says nothing to a key of flat review; the key is pressed again
            # only once the whole wait has passed in silence.
            texts = self.review("next item") or self.review("next item")
            if texts is None:
                return False
            # Orca echoes the Orca modifier before what it says to the command.
            heard = " ".join([heard, *(text for text in texts if text.lower() not in MODIFIER_ECHOES)])
            if re.search(rf"\bCell {number}( (blank|painted|crossed))?$", heard):
                return True
            if any(int(n) > number for n in re.findall(r"\bCell (\d+)", heard)):
                return False
        return False

    def marked_once(self, what, number, mark_char, act):
        """Runs act(), which should mark one cell, and checks that the cell changed to the mark once, and no other;
        gives the texts spoken since act() began, once Orca has spoken the cell's new mark where it speaks changes."""
        mark = self.recorder.mark()
        log = self.log
        log.take(self.window)
        before = self.line()
        act()
        after = before[:number - 1] + mark_char + before[number:]
        self.wait_for_line(after)
        # A doubled click's second press comes milliseconds after the first; this leaves it ample time to arrive.
        pump(0.3)
        got = (self.line(), log.take(self.window)[0])
        assert got == (after, 1), f"{what}: {got}, expected {(after, 1)}"
        return self.answer(mark, lambda texts: number in cells_in(texts))

    def answer(self, mark, done):
        """What Orca said since mark, once done(the texts) is true and Orca has finished, where Orca speaks of changes;
        elsewhere what it said by then."""
        if self.speaks_changes:
            return self.recorder.settle(mark, done) or self.recorder.since(mark)
        return self.recorder.since(mark)

    def press_button(self, mark, done):
        """Presses the focused button with Space and gives what Orca said since mark, once done(the texts) is true and
        Orca has finished, where Orca speaks of changes."""
        self.keyboard.press("space")
        return self.answer(mark, done)


def titles_in(texts):
    """How many spoken texts read a title: 15 numbers."""
    return sum(len(numbers_in(text)) == CELLS for text in texts)


def said_more_than_echoes(texts):
    """Whether Orca said more than the echoes of the keys pressed, as its answer to a command."""
    return any(text.lower() not in ECHOES for text in texts)


def names_every_cell(texts):
    """Whether the spoken texts name every cell with its mark, as a line read whole does."""
    return len(cells_in(texts)) == CELLS


def said_flat_review(texts):
    """Whether Orca said it entered or left flat review."""
    return "flat review" in " ".join(texts)


def run(program, session, display, env):
    recorder, keys = session.recorder, session.keyboard

    mark = session.step("opening the window")
    with RunningProgram(program, display, env) as running:
        keys.xdotool("windowfocus", "--sync", running.window)
        texts = recorder.settle(mark, lambda t: "Clue 1" in " ".join(t))
        session.heard(mark)
        assert any("Form1" in t for t in texts or []), "the frame spoken by its title"
        assert texts is not None, "Clue 1 spoken"
        Atspi.init()
        session.window = window = Window(find_window(program))
        session.log = EventLog()

        mark = session.step('typing "10" at start')
        keys.type("10")
        deadline = time.monotonic() + WAIT_SECONDS
        while window.clue_texts()[0] != "10" and time.monotonic() < deadline:
            pump(0.02)
        recorder.settle(mark)
        session.heard(mark)
        got = window.clue_texts()[0]
        assert got == "10", f"Clue 1 after typing 10: {got!r}"

        mark = session.step("Tab to Go! and press it with Space")
        keys.press(*["Tab"] * 8)
        recorder.settle(mark, lambda t: any("Go!" in x for x in t))
        session.heard(mark)
        mark = recorder.mark()
        solved = ".....#####....."
        title = numbers_in(codes((-1, 5), (2, 5), (-1, 5)))
        spoken = session.press_button(mark, titles_in)
        got = session.wait_for_line(solved)
        assert got == solved, f"cells after Go!: {got!r}"
        session.heard(mark)
        session.check_spoken("Go!'s new title spoken once", (codes_in(spoken), titles_in(spoken)), (title, 1))

        mark = session.step("Go! again with Space, the title as it was")
        spoken = session.press_button(mark, titles_in)
        session.heard(mark)
        got = session.wait_for_line(solved)
        assert got == solved, f"cells after the second Go!: {got!r}"
        session.check_spoken("the same title spoken once again", (codes_in(spoken), titles_in(spoken)), (title, 1))

        mark = session.step(f"read the title ({session.key_name('title')})")
        session.review("title", codes_in)
        got = codes_in(session.heard(mark))
        assert got == title, f"the 15 codes spoken: {got!r}"

        def review_line(what):
            """Enters flat review afresh and reads the line of the clues and cells; gives the marks heard."""
            mark = session.step(f"{what} ({session.key_name('flat review')}, once more if that left flat review, "
                                f"{session.key_name('previous line')})")
            if "Leaving" in " ".join(session.review("flat review", said_flat_review) or []):
                session.review("flat review", said_flat_review)
            # Orca 51 on a loaded machine now and then says nothing to the first key after entering flat review; a
            # second press on the top line reads the same line.
            spoken = session.review("previous line", names_every_cell) or session.review("previous line",
                                                                                         names_every_cell)
            session.heard(mark)
            heard = cells_in(spoken or [])
            return "".join(heard.get(i + 1, "?") for i in range(CELLS))

        got = review_line("flat review of the line")
        assert got == solved, f"cells spoken in flat review: {got!r}"

        for number, key, word, mark_char in [(1, "left click", "paints", "#"), (2, "right click", "crosses", "x")]:
            mark = session.step(f"{session.key_name(key)} ({key}) on reviewed cell {number}")
            assert session.review_to_cell(number), f"flat review reached cell {number}"
            spoken = session.marked_once(f"{session.key_name(key)} {word} cell {number} once", number, mark_char,
                                         lambda: keys.press(session.commands[key][0],
                                                            orca_modifier=session.commands[key][1]))
            session.heard(mark)
            session.check_spoken(f"cell {number}'s new mark spoken after {key}", cells_in(spoken), {number: mark_char})

        # Orca builds the items of flat review as it enters it, so until it is entered again they keep the names the
        # cells had then; what it says here is written down, and only that it names every cell is checked.
        mark = session.step(f"the item before and the line, still in flat review ({session.key_name('previous item')}, "
                            f"{session.key_name('current line')})")
        session.review("previous item")
        spoken = session.review("current line", names_every_cell)
        session.heard(mark)
        got = sorted(cells_in(spoken or []))
        assert got == list(range(1, CELLS + 1)), f"the line read in flat review names every cell: {got!r}"

        line = session.line()
        got = review_line("flat review again")
        assert got == line, f"cells spoken after marking: {got!r}"

        # Two presses a few milliseconds apart, as Orca's doubled click arrives, whichever way Orca's timing goes.
        for number, button, mark_char in [(4, 1, "#"), (5, 3, "x")]:
            mark = session.step(f"two presses of button {button} 2 ms apart on cell {number}")
            x, y = centre_of_cell(number - 1)
            session.marked_once(f"button {button} twice on cell {number}: marked once", number, mark_char,
                                lambda: keys.xdotool("mousemove", "--window", running.window, x, y, "mousedown", button,
                                                     "mouseup", button, "sleep", "0.002", "mousedown", button,
                                                     "mouseup", button))
            session.check_spoken(f"cell {number}'s new mark spoken once", cells_in(session.heard(mark)),
                                 {number: mark_char})

        mark = session.step(f"leave flat review ({session.key_name('flat review')}), Tab to Clear and press it "
                            "with Space")
        session.review("flat review", said_flat_review)
        keys.press("Tab")
        recorder.settle(mark, lambda t: any("Clear" in x for x in t))
        session.heard(mark)
        mark = recorder.mark()
        spoken = session.press_button(mark, lambda t: any("every cell blank" in text for text in t))
        session.heard(mark)
        got = session.wait_for_line("." * CELLS)
        assert got == "." * CELLS, f"cells after Clear: {got!r}"
        got = window.clue_texts()
        assert got == ["0"] * 8, f"clues after Clear: {got!r}"
        session.check_spoken("Clear spoken", any("every cell blank" in text for text in spoken), True)

        mark = session.step(f"read the title after Clear ({session.key_name('title')}): the last Go!'s codes")
        session.review("title", codes_in)
        got = codes_in(session.heard(mark))
        assert got == title, f"the title's codes after Clear: {got!r}"
        got = review_line("flat review after Clear")
        assert got == "." * CELLS, f"cells spoken in flat review after Clear: {got!r}"

        got = running.close()[0]
        assert got == 0, f"exit status after closing the window: {got!r}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", help="the pbn-line to run, e.g. build/release/window/pbn-line")
    parser.add_argument("out_dir", nargs="?", help="a folder for transcript.txt and Orca's debug log "
                        "(default: a new temporary one, kept and named as the test starts)")
    args = parser.parse_args()
    program, out_dir = args.program, args.out_dir or tempfile.mkdtemp(prefix="pbn-line-orca-")
    version = orca_version() if shutil.which("orca") else None
    if version is None:
        skipping.skip("the Orca test: orca is not installed")
    layout = os.environ.get("PBN_ORCA_LAYOUT", "desktop")
    print(f"Orca {'.'.join(map(str, version))}, {layout} layout")
    os.makedirs(out_dir, exist_ok=True)
    print(f"What Orca says goes to {os.path.join(out_dir, 'transcript.txt')}")
    namespace = own_pid_namespace()
    if namespace is None:
        # Orca runs once per user, so the test's runs in several build trees take turns, and wait for the user's own.
        print("Orca runs beside this user's other processes: the machine gives it no PID namespace of its own")
        lock = open(os.path.join(tempfile.gettempdir(), f"pbn-line-orca-test-{os.getuid()}.lock"), "w")
        if not wait_for_orca_alone(lock):
            skipping.skip("the Orca test: another Orca of this user kept running, and Orca runs once per user")
    with tempfile.TemporaryDirectory(prefix="pbn-orca-") as folder, \
            SpeechRecorder(os.path.join(folder, "speechd.sock")) as recorder, \
            xclient.XServer() as server, AccessibilityBus(server.display) as bus, \
            open(os.path.join(out_dir, "transcript.txt"), "w", buffering=1) as transcript:
        env = bus.environment(server.environment())
        for name in ("config", "data", "cache", "runtime", "home"):
            os.makedirs(os.path.join(folder, name), mode=0o700)
        # Orca's own folders, a memory store for its desktop settings, and English, so its wording does not vary.
        env.update(HOME=os.path.join(folder, "home"), XDG_CONFIG_HOME=os.path.join(folder, "config"),
                   XDG_DATA_HOME=os.path.join(folder, "data"), XDG_CACHE_HOME=os.path.join(folder, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(folder, "runtime"), GSETTINGS_BACKEND="memory",
                   SPEECHD_ADDRESS=f"unix_socket:{recorder.path}", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("LANGUAGE", None)
        # Orca 51 has no double-press setting; launched for testing, with a secret that gates its test-only D-Bus
        # commands, it takes the same short double-press time.
        env["ORCA_TEST_RPC_SECRET"] = secrets.token_hex(16)
        if layout == "laptop":
            # Orca 49 and later read their settings from GSettings alone, so the layout goes into a key file there.
            keyfile = os.path.join(folder, "config", "glib-2.0", "settings", "keyfile")
            os.makedirs(os.path.dirname(keyfile))
            with open(keyfile, "w") as file:
                file.write("[org/gnome/orca/default/keybindings]\nkeyboard-layout='laptop'\n")
            env["GSETTINGS_BACKEND"] = "keyfile"
        os.environ.update(DISPLAY=server.display, DBUS_SESSION_BUS_ADDRESS=bus.address)
        keyboard = Keyboard(server.display, LAYOUTS[layout]["modifier"])
        keyboard.focus_root()
        session = Session(recorder, keyboard, transcript, version, layout)
        mark = session.step("starting Orca")
        # Orca's debug log slows its answers to keys, which Qt waits for only briefly before giving them to the window.
        debug_file = os.path.join(out_dir, "orca-debug.out") if os.environ.get("PBN_ORCA_DEBUG") else None
        with Orca(env, folder, debug_file, namespace or [], layout) as orca:
            started = recorder.wait(mark, bool)
            session.heard(mark)
            if started is None:
                print(orca.output())
                raise AssertionError("Orca spoke nothing at start")
            if not wait_for_listeners(bus, ORCA_LISTENS_FOR):
                print(orca.output())
                raise AssertionError(f"Orca never listened for all of {sorted(ORCA_LISTENS_FOR)}")
            run(program, session, server.display, with_leak_suppressions(env))
        keyboard.close()


if __name__ == "__main__":
    main()
