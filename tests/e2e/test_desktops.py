#!/usr/bin/env python3
"""End-to-end tests of the real game on the desktops players run (desktops.py): each
Wayland compositor nested in an Xvfb with the game on its Xwayland, openbox and xfwm4 on plain X,
a window manager that starts after the game, and a screen whose resource database asks
for HiDPI scaling. The window is found and checked in the outer screen pixel for pixel
against the pictures worked out from the drawing rules (gamemodel.py), and dragged by
driving the outer pointer as a person's mouse would.

A desktop that cannot start on this machine is skipped with the reason printed.
"""

import array
import math
import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktops  # noqa: E402
from busycores import BusyCores  # noqa: E402
import gamemodel  # noqa: E402
import xharness  # noqa: E402
from gamemodel import HEIGHT, WIDTH  # noqa: E402
from xgrab import Grabber  # noqa: E402
from xharness import HarnessError, Program, built  # noqa: E402

# The intro plays for about two seconds before the board shows.
INTRO_SECONDS = 2.0
# Where the title bar is pressed: the drag zone, away from the title and the close box.
TITLE_POINT = (60, 10)
# Compositors may animate a window into place; a window polled for this long without
# getting there never will (a guard against a hang, far beyond the animations' length).
SETTLE_SECONDS = 30.0
# A hand's drag: small motions on the title bar before the press (offsets from the grab
# point), then fast even steps.
HAND_MOTIONS = [(-6, 3), (-3, 1)]
HAND_STEPS = 10
HAND_STEP_SECONDS = 0.015
HAND_DRAGS = [(137, 65), (-60, 40), (-77, -105)]
# The row of the title bar with the deepest red: the same on every frame and board, so
# it finds the window on a screen whose content is unknown.
MARK_ROW = 26


class Fixtures:
    """The oracle and the pictures, made once for the whole file."""
    _made = None

    @classmethod
    def get(cls):
        if cls._made is None:
            oracle = gamemodel.Oracle(built("tests/tumblix_board_oracle"))
            cls._made = (oracle, gamemodel.Pictures(xharness.source_dir, oracle))
        return cls._made


def scaled(picture, scale):
    """A window picture with each pixel made a scale x scale block."""
    if scale == 1:
        return picture
    out = []
    for y in range(HEIGHT):
        row = []
        for p in picture[y * WIDTH:(y + 1) * WIDTH]:
            row.extend([p] * scale)
        out.extend(row * scale)
    return out


def _as_bytes(pixels):
    words = array.array("I", pixels)
    if sys.byteorder != "little":
        words.byteswap()
    return words.tobytes()


class Scene:
    """The game started on a desktop and seen on the desktop's outer screen, where the
    test finds it, compares it and drags it."""

    def __init__(self, desktop, scale=1):
        self.desktop = desktop
        self.outer = desktop.outer
        self.scale = scale
        self.width, self.height = WIDTH * scale, HEIGHT * scale
        self.oracle, self.pictures = Fixtures.get()
        self.grabber = Grabber(self.outer.display)
        started = time.time()
        self.process = Program(desktop.inner, [built("tumblix")], cwd=xharness.source_dir)
        try:
            self.window = desktop.inner.find_window(self.process.pid)
        except HarnessError:
            self.stop()
            raise
        found = time.time()
        # The game seeds its generator with the whole seconds at its start.
        self.seeds = list(range(math.floor(started) - 1, math.floor(found) + 2))
        self.board = None
        self.left = self.top = None
        mark = self.pictures.main_loop_frame(gamemodel.solved())[MARK_ROW * WIDTH:(MARK_ROW + 1) * WIDTH]
        self.mark = _as_bytes(scaled(mark, self.scale)[:self.width])

    def stop(self):
        self.process.stop()
        self.grabber.close()
        self.process.assert_clean_stderr()

    # ---- Finding the window on the outer screen ------------------------------------

    def full_shot(self):
        return self.grabber.grab(0, 0, self.outer.width, self.outer.height)

    def find_mark(self, shot):
        """The outer (left, top) of the first window-wide run of the title bar's mark
        row, or None."""
        data = _as_bytes(shot.pixels)
        at = data.find(self.mark)
        while at >= 0 and at % 4:
            at = data.find(self.mark, at + 1)
        if at < 0:
            return None
        x, y = (at // 4) % shot.width, (at // 4) // shot.width
        return x, y - MARK_ROW * self.scale

    def shows(self, shot, left, top, picture):
        if left < 0 or top < 0 or left + self.width > shot.width or top + self.height > shot.height:
            return False
        return shot.region(left, top, self.width, self.height) == scaled(picture, self.scale)

    def locate(self, timeout=INTRO_SECONDS + xharness.DEFAULT_TIMEOUT):
        """Waits until the outer screen shows the first board of one of the candidate
        seeds, exactly; sets the board and the window's outer position."""
        boards = {seed: self.oracle.deals(seed)[0][0] for seed in self.seeds}
        pictures = {seed: self.pictures.main_loop_frame(board) for seed, board in boards.items()}
        last = {}

        def check():
            shot = self.full_shot()
            where = self.find_mark(shot)
            last["where"] = where
            if where:
                for seed, picture in pictures.items():
                    if self.shows(shot, *where, picture):
                        return seed, where
            return None

        def describe():
            where = last.get("where")
            if where is None:
                return f"the game's title bar anywhere on the outer screen ({self.desktop.name})"
            return f"the first deal drawn exactly in the window found at {where} ({self.desktop.name})"
        seed, (self.left, self.top) = xharness.wait_until(check, timeout, 0.05, describe)
        self.board = boards[seed]
        return self.left, self.top

    def wait_drawn_at(self, target, picture, what, timeout=SETTLE_SECONDS):
        """Waits until the outer screen shows `picture` with its corner at `target`;
        the failure says where the window is instead."""
        left, top = target
        expected = scaled(picture, self.scale)
        inside = left >= 0 and top >= 0 and left + self.width <= self.outer.width and \
            top + self.height <= self.outer.height
        deadline = time.monotonic() + timeout
        while inside:
            if self.grabber.grab(left, top, self.width, self.height).pixels == expected:
                self.left, self.top = target
                return
            if time.monotonic() > deadline:
                break
            time.sleep(0.02)
        shot = self.full_shot()
        where = self.find_mark(shot)
        if where == target:
            wrong = [i for i, (p, e) in enumerate(zip(shot.region(left, top, self.width, self.height), expected))
                     if p != e]
            i = wrong[0] if wrong else 0
            detail = (f"it is there, but {len(wrong)} pixels differ from the expected picture, the first at "
                      f"({i % self.width}, {i // self.width})")
        else:
            detail = f"its title bar is at {where}" if where else "its title bar is nowhere on the outer screen"
        raise HarnessError(f"{self.desktop.name}: {what}: the window should be at {target}, but {detail}")

    def frame(self, hover=None):
        return self.pictures.main_loop_frame(self.board, hover=hover)

    # ---- The outer pointer -----------------------------------------------------------

    def outer_point(self, x, y):
        """The outer screen position of window pixel (x, y) of the page."""
        return self.left + x * self.scale, self.top + y * self.scale

    def drag(self, path, button=1):
        """Presses `button` on the title bar, moves the outer pointer along `path`
        (offsets from the press, desktop pixels), releases it, then moves the pointer a
        little more; returns where the window must be: moved by the last offset and no
        further."""
        sx, sy = self.outer_point(*TITLE_POINT)
        chain = ["mousemove", sx, sy, "sleep", 0.15, "mousedown", button, "sleep", 0.1]
        for step, (dx, dy) in enumerate(path[:-1]):
            # A slow drag: a small first movement and a long pause, then steps 30 ms apart.
            chain += ["mousemove", sx + dx, sy + dy, "sleep", 0.3 if step == 0 else 0.03]
        dx, dy = path[-1]
        chain += ["sleep", 0.15, "mousemove", sx + dx, sy + dy, "sleep", 0.15, "mouseup", button, "sleep", 0.2,
                  # Once released, the pointer moves alone; then it rests off the window.
                  "mousemove", sx + dx + 7, sy + dy + 3, "sleep", 0.2, "mousemove", *self.desktop.rest_point()]
        self.outer.xdotool(*chain)
        return self.left + dx, self.top + dy

    def hand_drag(self, moved, motion_first=True):
        """A drag as a hand makes it, fast: unless `motion_first` is false (a jump onto the
        grab point and a press), two small motions on the title bar and one onto the grab
        point, a rest, the press, HAND_STEPS even steps HAND_STEP_SECONDS apart to `moved`
        (desktop pixels), a rest and the release; then the pointer goes to rest off the
        window. Returns where the window must be."""
        sx, sy = self.outer_point(*TITLE_POINT)
        chain = []
        if motion_first:
            for ox, oy in HAND_MOTIONS:
                chain += ["mousemove", sx + ox, sy + oy, "sleep", 0.05]
        chain += ["mousemove", sx, sy, "sleep", 0.08, "mousedown", 1]
        for step in range(1, HAND_STEPS + 1):
            chain += ["sleep", HAND_STEP_SECONDS, "mousemove", sx + moved[0] * step // HAND_STEPS,
                      sy + moved[1] * step // HAND_STEPS]
        chain += ["sleep", 0.06, "mouseup", 1, "sleep", 0.2, "mousemove", *self.desktop.rest_point()]
        self.outer.xdotool(*chain)
        return self.left + moved[0], self.top + moved[1]

    def check_near(self, target, bound, what, timeout=SETTLE_SECONDS):
        """Waits until the window shows its frame with its corner within `bound` pixels of
        `target` each way; the failure says where it is instead."""
        picture = self.frame()
        deadline = time.monotonic() + timeout
        while True:
            shot = self.full_shot()
            where = self.find_mark(shot)
            if where and max(abs(where[0] - target[0]), abs(where[1] - target[1])) <= bound and \
                    self.shows(shot, *where, picture):
                self.left, self.top = where
                return where
            if time.monotonic() > deadline:
                place = f"its title bar is at {where}" if where else "its title bar is nowhere on the outer screen"
                raise HarnessError(f"{self.desktop.name}: {what}: the window should be within {bound} px of "
                                   f"{target}, but {place}")
            time.sleep(0.02)

    def check_drag(self, path, what):
        origin = (self.left, self.top)
        target = self.drag(path)
        moved = path[-1]
        try:
            # The pointer rests on the title bar: nothing is hovered.
            self.wait_drawn_at(target, self.frame(), what)
        except HarnessError as error:
            raise HarnessError(f"{error}; it started at {origin} and the pointer moved by {moved}") from None


class DesktopCase(unittest.TestCase):
    """One desktop for the class; skipped with the reason when it cannot start here."""
    desktop_class = None
    desktop_args = ()

    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        try:
            cls.desktop = cls.desktop_class(*cls.desktop_args).start()
        except desktops.Unavailable as reason:
            print(f"\nskipping {cls.desktop_class.name}: {reason}", flush=True)
            raise unittest.SkipTest(f"{cls.desktop_class.name} cannot run here: {reason}")
        print(f"\n{cls.desktop.name} started in {time.monotonic() - started:.1f} s; the game runs on "
              f"{cls.desktop.inner.display}", flush=True)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.scene = None

    def tearDown(self):
        if self.scene is not None:
            self.scene.stop()

    def start_game(self, scale=1):
        self.scene = Scene(self.desktop, scale)
        return self.scene


class DragTests:
    """Dragging the title bar on one desktop, with every core kept busy by other work: the
    window must land where it lands on an idle machine."""

    def test_the_title_bar_drags_the_window_with_the_pointer_twice(self):
        scene = self.start_game()
        start = scene.locate()
        print(f"{self.desktop.name}: the window opened at {start} on the outer screen, undecorated", flush=True)
        with BusyCores():
            # Moves that keep the window well inside the compositor's output, so that no
            # desktop has a reason to hold it back: the window must land exactly.
            scene.check_drag([(12, 4), (30, 15), (55, 28), (90, 44), (121, 57), (123, 58)], "the first drag")
            # The second drag starts from where the window really is; a program that kept
            # a wrong idea of its position would jump.
            scene.check_drag([(-10, 6), (-40, 20), (-75, 31), (-97, 40)], "the second drag")

    def test_hand_drags_land_from_the_first_and_after_a_jump_and_press(self):
        scene = self.start_game()
        scene.locate()
        bound = getattr(self.desktop, "hand_drag_bound", 1)
        with BusyCores():
            for number, moved in enumerate(HAND_DRAGS, 1):
                # The last one presses straight after a jump onto the grab point.
                motion_first = number < len(HAND_DRAGS)
                before = (scene.left, scene.top)
                target = scene.hand_drag(moved, motion_first)
                what = f"hand drag {number} by {moved}" + ("" if motion_first else ", pressed straight after a jump")
                where = scene.check_near(target, bound, f"{what}, from {before}")
                print(f"{self.desktop.name}: {what}: off by {(where[0] - target[0], where[1] - target[1])}",
                      flush=True)


class XwaylandTests:
    """A compositor's Xwayland: it scales X programs itself."""

    def test_xft_dpi_192_is_not_applied_again(self):
        inner = self.desktop.inner
        xharness.set_resources(inner, "Xft.dpi: 192")
        try:
            scene = self.start_game()
            info = inner.window_info(scene.window)
            self.assertEqual((info["width"], info["height"]), (WIDTH, HEIGHT),
                             f"{self.desktop.name}: the window stays 1x on Xwayland")
        finally:
            xharness.set_resources(inner, None)


def desktop_case(name, desktop_class, *groups):
    """A test class for one desktop holding the tests of `groups` as its own (the
    runner takes the tests that a class itself defines, in written order)."""
    namespace = {"desktop_class": desktop_class, "__doc__": f"The game on {desktop_class.name}."}
    for group in groups:
        namespace.update({key: value for key, value in vars(group).items() if key.startswith("test")})
    return type(name, (DesktopCase,), namespace)


WestonTest = desktop_case("WestonTest", desktops.Weston, DragTests, XwaylandTests)
MutterTest = desktop_case("MutterTest", desktops.Mutter, DragTests, XwaylandTests)
SwayTest = desktop_case("SwayTest", desktops.Sway, DragTests, XwaylandTests)
KWinTest = desktop_case("KWinTest", desktops.KWin, DragTests, XwaylandTests)
OpenboxTest = desktop_case("OpenboxTest", desktops.Openbox, DragTests)
Xfwm4Test = desktop_case("Xfwm4Test", desktops.Xfwm4, DragTests)


class LateWindowManagerTest(unittest.TestCase):
    """A window manager that starts while the game runs, on a fresh X server where
    nothing has named any window-manager hint yet."""

    def setUp(self):
        self.scene = None
        try:
            self.desktop = desktops.Openbox(manage_now=False).start()
        except desktops.Unavailable as reason:
            print(f"\nskipping the late window manager: {reason}", flush=True)
            self.skipTest(str(reason))

    def tearDown(self):
        try:
            if self.scene is not None:
                self.scene.stop()
        finally:
            self.desktop.stop()

    def test_openbox_started_after_the_game_leaves_it_undecorated(self):
        x = self.desktop.outer
        self.scene = scene = Scene(self.desktop)
        centre = ((x.width - WIDTH) // 2, (x.height - HEIGHT) // 2)
        self.assertEqual(scene.locate(), centre, "opened centred with no window manager")
        self.desktop.start_window_manager()
        # The window manager states the frame it gave each window it has taken on.
        extents = xharness.wait_until(lambda: x.xprop(scene.window, "_NET_FRAME_EXTENTS"), message=lambda:
                                      "openbox to take on the game's window (_NET_FRAME_EXTENTS)")
        self.assertEqual(extents, "0, 0, 0, 0",
                         f"openbox framed the game's window (left, right, top, bottom); the window's "
                         f"_MOTIF_WM_HINTS: {x.xprop(scene.window, '_MOTIF_WM_HINTS')}")
        scene.wait_drawn_at(centre, scene.frame(), "after openbox took it on")


class BareXTest(DesktopCase):
    """The game on an X server with no window manager."""
    desktop_class = desktops.PlainX
    test_hand_drags_land_from_the_first_and_after_a_jump_and_press = \
        DragTests.test_hand_drags_land_from_the_first_and_after_a_jump_and_press


class HiDPITest(DesktopCase):
    """A plain X screen whose resource database asks for a scale (Xft.dpi), as a
    desktop's settings set it for every program."""
    desktop_class = desktops.PlainX
    desktop_args = (1920, 1200)  # room for the window at four times its size

    @classmethod
    def setUpClass(cls):
        xharness.need_xrdb()
        super().setUpClass()

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            xharness.set_resources(self.desktop.outer, None)

    def start_at(self, resources, scale):
        if resources is not None:
            xharness.set_resources(self.desktop.outer, resources)
        return self.start_game(scale)

    def test_the_scale_is_the_whole_multiple_of_96_dpi_up_to_4_and_the_window_centred(self):
        x = self.desktop.outer
        wrong = []
        for resources, scale in [(None, 1), ("Xft.dpi: 96", 1), ("Xft.dpi: 191", 1), ("Xft.dpi: 192", 2),
                                 ("Xft.dpi: 288", 3), ("Xft.dpi: 480", 4), ("Xft.antialias: 1\nXft.dpi: 200", 2)]:
            scene = self.start_at(resources, scale)
            try:
                info = x.window_info(scene.window)
            finally:
                scene.stop()
                self.scene = None
                xharness.set_resources(x, None)
            width, height = WIDTH * scale, HEIGHT * scale
            expected = (width, height, (x.width - width) // 2, (x.height - height) // 2)
            got = (info["width"], info["height"], info["x"], info["y"])
            if got != expected:
                wrong.append(f"{resources!r}: {got[0]} x {got[1]} at ({got[2]}, {got[3]}), not the {scale}x "
                             f"{expected[0]} x {expected[1]} centred at ({expected[2]}, {expected[3]})")
        if wrong:
            self.fail("window size and place by the resource database:\n" + "\n".join(wrong))

    def test_at_192_dpi_each_page_pixel_is_a_2x2_block_and_the_pointer_works_at_2x(self):
        scene = self.start_at("Xft.dpi: 192", 2)
        x = self.desktop.outer
        centre = ((x.width - 2 * WIDTH) // 2, (x.height - 2 * HEIGHT) // 2)
        info = x.window_info(scene.window)
        self.assertEqual((info["width"], info["height"]), (2 * WIDTH, 2 * HEIGHT), "the window at 2x for 192 dpi")
        # The whole window, exactly: the 1x page with every pixel doubled both ways.
        self.assertEqual(scene.locate(), centre, "the 2x window centred")
        # Pointer offsets in desktop pixels from the window's corner; the page pixel is
        # the offset halved, rounded down.
        for offset, block in [((183, 229), 1), ((184, 228), 2), ((185, 229), 2), ((383, 429), 9),
                              ((384, 429), None), ((234, 280), 5)]:
            x.mousemove(scene.left + offset[0], scene.top + offset[1])
            scene.wait_drawn_at(centre, scene.frame(hover=block), f"the highlight of {block} at offset {offset}")
        # A left press turns block 5 anticlockwise.
        x.click(1)
        scene.board = gamemodel.turned(scene.board, 5, 1)
        scene.wait_drawn_at(centre, scene.frame(hover=5), "block 5 turned", timeout=xharness.DEFAULT_TIMEOUT)
        # The window follows the pointer's movement on the desktop, not in page pixels.
        scene.check_drag([(4, 1), (15, 8), (30, 17), (37, 21)], "a drag at 2x")


if __name__ == "__main__":
    xharness.main(__doc__)
