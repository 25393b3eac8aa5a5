#!/usr/bin/env python3
"""What the window backend does beyond a plain window (the idle wait, judging moves and
handing refused drags to the window manager, scaling for the desktop's dpi) must change
nothing a player sees on plain X at 96 dpi. Each test plays one scripted session at once
on two identical X servers: on one the game, on the other the same game built with all of
those features switched off (tests/tumblix_plain_desktop). Both start in the same second,
so they deal the same board (the pair is started again until they do). After every step the two windows must show the same page at
the same place, and in the end both must end alike.
"""

import math
import os
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktops  # noqa: E402
import gamemodel  # noqa: E402
import xharness  # noqa: E402
from gamemodel import HEIGHT, WIDTH  # noqa: E402
from xgrab import Grabber  # noqa: E402
from xharness import HarnessError, Program, built  # noqa: E402

FEATURES_ON = "tumblix"
FEATURES_OFF = "tests/tumblix_plain_desktop"
INTRO_SECONDS = 2.0
# A window counts as settled when neither its picture nor its place changed for this long
# (longer than a frame of the turn animation or of a held button's repeat, if any).
STILL_SECONDS = 0.4
# How long two settled windows that differ may take to agree: on a loaded machine a window
# may rest for a moment before an event's effect shows. Only a guard against windows that
# never agree: the comparison ends as soon as they do.
AGREE_SECONDS = 30.0
# Starts of the pair that may deal two boards before the test gives up: each try aims both
# seeds at the middle of a second, so only a machine that stalls one game for half a second
# more than the other misses.
START_TRIES = 10
TITLE_POINT = (60, 10)
BUTTON_CENTRE = (120, 268)
CLOSE_CENTRE = (224, 10)


class Run:
    """One game of the pair, on its own X server."""

    def __init__(self, desktop, program):
        self.program = program
        self.x = desktop.outer
        self.grabber = Grabber(self.x.display)
        self.process = Program(self.x, [built(program)], cwd=xharness.source_dir)
        self.window = None

    def find_window(self):
        self.window = self.x.find_window(self.process.pid)

    def stop(self):
        self.process.stop()
        self.grabber.close()

    def look(self):
        """The window's place and picture."""
        info = self.x.window_info(self.window)
        at = (info["x"], info["y"])
        return at, tuple(self.grabber.grab(*at, WIDTH, HEIGHT).pixels)


def settled(runs, timeout=xharness.DEFAULT_TIMEOUT):
    """Waits until each window has kept its place and picture for STILL_SECONDS; returns
    what each shows then."""
    seen = [None] * len(runs)
    since = [0.0] * len(runs)
    deadline = time.monotonic() + timeout
    while True:
        now = time.monotonic()
        for i, run in enumerate(runs):
            look = run.look()
            if look != seen[i]:
                seen[i], since[i] = look, now
        if all(now - start >= STILL_SECONDS for start in since):
            return seen
        if now > deadline:
            raise HarnessError(f"the windows did not settle within {timeout} s")
        time.sleep(0.02)


def agreeing(runs):
    """The settled looks of the two runs, once they agree or AGREE_SECONDS have passed."""
    deadline = time.monotonic() + AGREE_SECONDS
    while True:
        looks = settled(runs)
        if looks[0] == looks[1] or time.monotonic() > deadline:
            return looks


def drive(runs, chain):
    """Runs the same xdotool chain on every run's server at the same time, so that its
    timing (a double click, a held button) is the same for each."""
    errors = []

    def one(run):
        try:
            run.x.xdotool(*chain)
        except HarnessError as error:
            errors.append(error)
    threads = [threading.Thread(target=one, args=(run,)) for run in runs]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]


def move(left, top, point):
    return ["mousemove", left + point[0], top + point[1], "sleep", 0.05]


def click(button, times=1):
    chain = []
    for _ in range(times):
        chain += ["mousedown", button, "mouseup", button, "sleep", 0.05]
    return chain


def drag(left, top, path):
    """Presses on the title bar, follows `path` (offsets from the press) and releases."""
    sx, sy = left + TITLE_POINT[0], top + TITLE_POINT[1]
    chain = ["mousemove", sx, sy, "sleep", 0.1, "mousedown", 1, "sleep", 0.1]
    for dx, dy in path:
        chain += ["mousemove", sx + dx, sy + dy, "sleep", 0.03]
    return chain + ["sleep", 0.1, "mouseup", 1, "sleep", 0.1]


def session():
    """The scripted session: (what, a function of the window's place giving the xdotool
    chain). It moves over blocks, turns them with each button, double-clicks, holds the
    button and slides off and back, drags the window twice, visits the close box, leaves,
    rolls the wheel, and turns a block after two seconds untouched."""
    c = gamemodel.turn_centre
    return [
        ("the pointer on block 1", lambda l, t: move(l, t, c(1))),
        ("the pointer on block 5", lambda l, t: move(l, t, c(5))),
        ("a left press on block 5", lambda l, t: click(1)),
        ("a right press on block 3", lambda l, t: move(l, t, c(3)) + click(3)),
        ("a middle press on block 7", lambda l, t: move(l, t, c(7)) + click(2)),
        ("a double click on block 9", lambda l, t: move(l, t, c(9)) + click(1, 2)),
        ("the button held", lambda l, t: move(l, t, BUTTON_CENTRE) + ["mousedown", 1]),
        ("held, the pointer off the button", lambda l, t: move(l, t, (60, 268))),
        ("held, the pointer back on the button", lambda l, t: move(l, t, BUTTON_CENTRE)),
        ("the button released", lambda l, t: ["mouseup", 1]),
        ("a left press on block 2", lambda l, t: move(l, t, c(2)) + click(1)),
        ("the title bar dragged", lambda l, t: drag(l, t, [(3, 1), (20, 9), (57, 30), (131, 62), (140, 66)])),
        ("the title bar dragged back", lambda l, t: drag(l, t, [(-2, 0), (-40, -11), (-101, -37), (-120, -45)])),
        ("the close box hovered", lambda l, t: move(l, t, CLOSE_CENTRE)),
        ("the pointer off the window", lambda l, t: ["mousemove", 5, 5, "sleep", 0.05]),
        ("the wheel over block 4", lambda l, t: move(l, t, c(4)) + click(4) + click(5)),
        ("untouched for 2 s, then a right press on block 6",
         lambda l, t: ["sleep", 2.0] + move(l, t, c(6)) + click(3)),
    ]


class FeaturesCase(unittest.TestCase):
    """Two identical desktops of `desktop_class`, each screen given `resources`."""
    desktop_class = desktops.PlainX
    resources = None  # the resource database both screens get, or None

    def setUp(self):
        self.desktops = []
        self.runs = []
        try:
            for _ in range(2):
                desktop = self.desktop_class().start()
                self.desktops.append(desktop)
                if self.resources is not None:
                    xharness.set_resources(desktop.outer, self.resources)
                desktop.outer.mousemove(5, 5)
        except desktops.Unavailable as reason:
            self.stop_desktops()
            print(f"\nskipping {self.desktop_class.name}: {reason}", flush=True)
            self.skipTest(str(reason))
        except BaseException:
            self.stop_desktops()
            raise

    def stop_desktops(self):
        for desktop in self.desktops:
            desktop.stop()

    def tearDown(self):
        try:
            for run in self.runs:
                run.stop()
                run.process.assert_clean_stderr()
        finally:
            self.stop_desktops()

    def start_pair(self):
        """Starts the game and its featureless twin at once, so that both seed their
        generators in the same whole second and deal alike, and waits for the first board;
        starts them again when a second's edge fell between their seeds."""
        oracle = gamemodel.Oracle(built("tests/tumblix_board_oracle"))
        pictures = gamemodel.Pictures(xharness.source_dir, oracle)
        frames = {}  # the first frame of each seed that came into question: seed

        def seeds_until_now(started):
            # The game seeds its generator with the whole seconds just after its window opens.
            for seed in range(math.floor(started) - 1, math.floor(time.time()) + 2):
                if seed not in frames.values():
                    frames[tuple(pictures.main_loop_frame(oracle.deals(seed)[0][0]))] = seed
        opening = 0.05  # how long the windows took to open on the last try, seconds
        for _ in range(START_TRIES):
            # Both seeds in the middle of a second, as far as the last try tells.
            time.sleep((0.5 - opening - time.time()) % 1.0)
            started = time.time()
            self.runs = [Run(d, p) for d, p in zip(self.desktops, (FEATURES_ON, FEATURES_OFF))]
            for run in self.runs:
                run.find_window()
            opening = time.time() - started
            dealt = []
            for run in self.runs:
                def shown(run=run):
                    seeds_until_now(started)
                    at, picture = run.look()
                    return frames.get(picture)
                dealt.append(xharness.wait_until(shown, INTRO_SECONDS + xharness.DEFAULT_TIMEOUT, 0.02,
                                                 f"the first deal drawn by {run.program}"))
            if dealt[0] == dealt[1]:
                return
            print(f"\nthe two games seeded with {dealt[0]} and {dealt[1]}: starting them again", flush=True)
            for run in self.runs:
                run.stop()
            self.runs = []
        raise HarnessError(f"the two games never started within the same second in {START_TRIES} tries")

    def same_for_both(self, what):
        on, off = agreeing(self.runs)
        if on != off:
            (on_at, on_pixels), (off_at, off_pixels) = on, off
            wrong = sum(a != b for a, b in zip(on_pixels, off_pixels))
            self.fail(f"{what}: the game shows its window at {on_at}, the game without its desktop features "
                      f"at {off_at}; {wrong} of {WIDTH * HEIGHT} pixels differ")
        return on

    def play_and_compare(self):
        self.start_pair()
        looks = [self.same_for_both("at the first deal")]
        for what, chain in session():
            (left, top), _ = looks[-1]
            drive(self.runs, chain(left, top))
            looks.append(self.same_for_both(f"after {what}"))
        # The session must have done something: a turn changes the page, a drag the place.
        steps = [what for what, _ in session()]
        turned = steps.index("a left press on block 5") + 1
        dragged = steps.index("the title bar dragged") + 1
        self.assertNotEqual(looks[turned][1], looks[turned - 1][1], "the left press turned nothing")
        self.assertNotEqual(looks[dragged][0], looks[dragged - 1][0], "the drag moved nothing")
        drive(self.runs, ["keydown", "Escape", "sleep", 0.05, "keyup", "Escape"])
        statuses = [run.process.wait_exit() for run in self.runs]
        self.assertEqual(statuses, [0, 0], f"statuses after Esc; stderr: {[r.process.stderr() for r in self.runs]}")
        self.assertEqual([r.process.stderr() for r in self.runs], ["", ""], "nothing written to stderr")


class BareXTest(FeaturesCase):
    """No window manager, no resource database."""

    def test_the_session_is_the_same_with_the_desktop_features_on_and_off(self):
        self.play_and_compare()


class OpenboxAt96DpiTest(FeaturesCase):
    """A window manager, and a resource database that states 96 dpi."""
    desktop_class = desktops.Openbox
    resources = "Xft.dpi: 96"

    def test_the_session_is_the_same_with_the_desktop_features_on_and_off(self):
        self.play_and_compare()


if __name__ == "__main__":
    xharness.main(__doc__)
