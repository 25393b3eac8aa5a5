#!/usr/bin/env python3
"""End-to-end smoke test of the window backend: its demo program (tests/fixture/SdlDemo.cpp)
in a private X server without a window manager, driven with xdotool and checked through
its stdout, screenshots and the window's geometry. Each SdlDemoTest starts a fresh demo
and ends it with Esc, so every one also checks a clean exit with status 0."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xharness  # noqa: E402
from xharness import Program, XServer, built  # noqa: E402

WIDTH, HEIGHT = 240, 290
# Centred on the 1024 x 768 screen.
LEFT = (xharness.SCREEN_WIDTH - WIDTH) // 2   # 392
TOP = (xharness.SCREEN_HEIGHT - HEIGHT) // 2  # 239

BACKGROUND = 0x203040
MARKER = 0xFF8000
TEXT_BOX = (20, 200, 20 + 7 * 8 - 1, 207)  # "Tumblix", 7 characters of 8 x 8
WHITE = 0xFFFFFF


def expected_picture():
    """The demo's documented picture, window pixel -> 0xRRGGBB, without the text."""
    picture = {(x, y): BACKGROUND for y in range(HEIGHT) for x in range(WIDTH)}

    def fill(x1, y1, x2, y2, rgb):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                picture[(x, y)] = rgb
    fill(0, 0, WIDTH - 1, 29, 0x3050A0)
    fill(20, 50, 59, 89, 0xFF0000)
    fill(80, 50, 119, 89, 0x00FF00)
    fill(140, 50, 179, 89, 0x0000FF)
    fill(200, 50, 229, 89, WHITE)
    fill(20, 140, 219, 140, 0xFFFF00)
    for i in range(40):
        picture[(20 + i, 150 + i)] = 0x00FFFF
    x1, y1, x2, y2 = TEXT_BOX
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            del picture[(x, y)]
    return picture


def on_desktop(pixels, left=LEFT, top=TOP):
    return {(left + x, top + y): rgb for (x, y), rgb in pixels.items()}


def marker_at(x, y):
    """The 5 x 5 marker centred on (x, y) and the background just around it."""
    pixels = {(x + i, y + j): MARKER for i in range(-2, 3) for j in range(-2, 3)}
    for i in range(-2, 3):
        pixels.update({(x + i, y - 3): BACKGROUND, (x + i, y + 3): BACKGROUND,
                       (x - 3, y + i): BACKGROUND, (x + 3, y + i): BACKGROUND})
    return pixels


class SdlDemoTest(unittest.TestCase):
    server = None

    @classmethod
    def setUpClass(cls):
        cls.server = XServer().start()
        # SDL states "no decorations" in this hint only when the server knows its atom.
        cls.server.intern_atom("_MOTIF_WM_HINTS")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.x = self.server
        # The pointer waits away from where the window opens: no move and no marker yet.
        self.x.mousemove(5, 5)
        self.demo = Program(self.x, [built("tests/tumblix_sdl_demo")])
        self.demo.wait_for_line("ready")
        self.window = self.x.find_window(self.demo.pid)

    def tearDown(self):
        try:
            if self.demo.running():
                self.end_with_escape()
        finally:
            self.demo.stop()
        self.demo.assert_clean_stderr()

    # ---- Helpers ----------------------------------------------------------------

    def point_into_window(self, x=120, y=150):
        """Moves the pointer to window pixel (x, y) wherever the window now is, and
        waits for the move to be reported; returns the mark after it."""
        info = self.x.window_info(self.window)
        mark = self.demo.mark()
        self.x.mousemove(info["x"] + x, info["y"] + y)
        after, _ = self.demo.wait_for_line(rf"move {x} {y} -?\d+ -?\d+", mark)
        return after

    def end_with_escape(self):
        # Held for 50 ms as a person would: the demo tests the key's state once a frame
        # and may end before it polls the key's event, so only the status is certain.
        self.point_into_window()
        self.x.xdotool("keydown", "Escape", "sleep", 0.05, "keyup", "Escape")
        status = self.demo.wait_exit()
        self.assertEqual(status, 0, f"status after Esc; stderr: {self.demo.stderr()[-2000:]}")

    # ---- The window -------------------------------------------------------------

    def test_window_is_borderless_centred_and_of_the_screen_size(self):
        info = self.x.window_info(self.window)
        self.assertEqual((info["width"], info["height"]), (WIDTH, HEIGHT), "window size")
        self.assertEqual((info["x"], info["y"]), (392, 239), "window centred on 1024 x 768")
        self.assertEqual(info["border"], 0, "X border")
        self.assertEqual(info["map_state"], "IsViewable")
        hints = self.x.xprop(self.window, "_MOTIF_WM_HINTS")
        self.assertIsNotNone(hints, "the window asks for no decorations")
        flags, _functions, decorations = [int(v, 0) for v in hints.split(",")[:3]]
        self.assertTrue(flags & 2, f"decorations hint set: {hints}")
        self.assertEqual(decorations, 0, f"no decorations: {hints}")

    def test_shows_exactly_what_the_demo_drew(self):
        shot = self.x.wait_for_pixels(on_desktop(expected_picture()))
        x1, y1, x2, y2 = TEXT_BOX
        text = shot.crop(LEFT + x1, TOP + y1, x2 - x1 + 1, y2 - y1 + 1)
        colours = [text.pixel(x, y) for y in range(text.height) for x in range(text.width)]
        # Glyph shapes are the font's own; only their colour is the demo's.
        self.assertLessEqual(set(colours), {WHITE, BACKGROUND}, "the text is white on the background")

    def test_changed_rows_reach_the_window(self):
        self.x.mousemove(LEFT + 120, TOP + 250)
        self.x.wait_for_pixels(on_desktop(marker_at(120, 250)))
        self.x.mousemove(LEFT + 60, TOP + 230)
        self.x.wait_for_pixels(on_desktop({**{p: BACKGROUND for p in marker_at(120, 250)}, **marker_at(60, 230)}))

    # ---- Input ------------------------------------------------------------------

    def test_moves_give_window_position_and_desktop_movement(self):
        # (desktop point, lines it brings); dx/dy count from the last reported move,
        # also across a stretch outside the window, where no move is reported.
        steps = [
            ((LEFT + 10, TOP + 40), ["enter", "move 10 40 0 0"]),
            ((LEFT + 30, TOP + 45), ["move 30 45 20 5"]),
            ((LEFT + 25, TOP + 100), ["move 25 100 -5 55"]),
            ((LEFT + 300, TOP + 100), ["left"]),
            ((LEFT + 300, TOP + 150), []),
            ((LEFT + 200, TOP + 200), ["enter", "move 200 200 175 100"]),
        ]
        mark = self.demo.mark()
        for point, lines in steps:
            self.x.mousemove(*point)
            mark = self.demo.wait_for_lines(lines, mark)
        time.sleep(0.1)
        self.assertEqual(self.demo.lines_since(mark), [], "nothing beyond the expected lines")

    def test_buttons_are_1_2_4_and_the_wheel_is_no_press(self):
        mark = self.point_into_window()
        # X buttons 1, 3, 2 are left, right, middle; 4 and 5 the wheel. The left press
        # 100 ms after the wheel is a plain press: a wheel turn does not count as one.
        self.x.xdotool("mousedown", 1, "mouseup", 1, "sleep", 0.3, "mousedown", 3, "mouseup", 3, "sleep", 0.3,
                       "mousedown", 2, "mouseup", 2, "sleep", 0.3, "click", 4, "click", 5, "sleep", 0.1,
                       "mousedown", 1, "mouseup", 1)
        self.demo.wait_for_lines(["press 1", "release 1", "press 2", "release 2", "press 4", "release 4",
                                  "wheel 1", "wheel -1", "press 1", "release 1"], mark)

    def test_press_within_249_ms_is_a_double_click(self):
        mark = self.point_into_window()
        # The server stamps each press when it takes it, which a busy machine may delay by
        # tens of milliseconds either way: 100 ms stays well within the rule, and 400 ms well
        # beyond it (the edge itself is a unit test's).
        self.x.xdotool("mousedown", 1, "mouseup", 1, "sleep", 0.1, "mousedown", 1, "mouseup", 1, "sleep", 0.6,
                       "mousedown", 3, "mouseup", 3, "sleep", 0.4, "mousedown", 3, "mouseup", 3)
        self.demo.wait_for_lines(["press 1", "release 1", "double 1", "release 1",
                                  "press 2", "release 2", "press 2", "release 2"], mark)

    def test_leaving_is_reported_once_without_motion_to_the_edge(self):
        mark = self.point_into_window(230, 100)
        self.x.mousemove(LEFT + 400, TOP + 100)
        self.demo.wait_for_line("left", mark)
        time.sleep(0.2)
        self.assertEqual(self.demo.lines_since(mark), ["left"], "one leave and no move to the edge")
        # The marker stays at the last real position, clear of the edge.
        self.x.wait_for_pixels(on_desktop({(230, 100): MARKER, (232, 100): MARKER, (233, 100): BACKGROUND,
                                           (239, 100): BACKGROUND}))

    def test_keys_give_set_one_scan_codes(self):
        self.point_into_window()
        for name, code in [("a", 0x1E), ("1", 0x02), ("Return", 0x1C), ("space", 0x39), ("F1", 0x3B),
                           ("Left", 0x100 + 0x4B)]:
            mark = self.demo.mark()
            self.x.key(name)
            self.demo.wait_for_lines([f"key {code}", f"keyup {code}"], mark)

    def test_a_key_press_ends_a_long_sleep_early(self):
        mark = self.point_into_window()
        # S starts a 3 s sleep; its own release is no press, the A 300 ms later is. A sleep
        # ended by the release would last a few milliseconds, and one not ended early 3 s:
        # the bounds keep far from both, as a busy machine may take either key late.
        self.x.xdotool("key", "s", "sleep", 0.3, "key", "a")
        _, slept = self.demo.wait_for_line(r"slept (\d+)", mark)
        self.assertTrue(100 <= int(slept.group(1)) < 2000, f"slept {slept.group(1)} ms, not about 300")

    # ---- Window manager and window position ---------------------------------------

    def test_close_request_of_the_window_manager_is_ignored(self):
        self.x.run([built("tests/tumblix_send_close"), str(self.window)])
        # Events after the request are still taken, and the window stays.
        self.point_into_window(60, 60)
        self.assertTrue(self.demo.running(), "the demo runs on")
        self.assertEqual(self.x.window_info(self.window)["map_state"], "IsViewable")

    def test_dragging_by_the_right_button_moves_the_window_with_the_pointer(self):
        mark = self.point_into_window(100, 10)
        # A fast stretch (motion dropped around each window move must still count),
        # then a last move after a pause: in all the pointer moves by (47, -31).
        self.x.xdotool("mousedown", 3,
                       "mousemove", LEFT + 110, TOP + 15, "mousemove", LEFT + 125, TOP + 12,
                       "mousemove", LEFT + 140, TOP + 5, "mousemove", LEFT + 150, TOP - 10, "sleep", 0.15,
                       "mousemove", LEFT + 147, TOP - 21, "sleep", 0.15, "mouseup", 3)
        self.demo.wait_for_line("release 2", mark)
        target = (LEFT + 47, TOP - 31)

        def position():
            info = self.x.window_info(self.window)
            return (info["x"], info["y"])
        xharness.wait_until(lambda: position() == target, message=lambda: f"window at {target}, not {position()}")
        # The picture moved with it.
        self.x.wait_for_pixels(on_desktop({(40, 70): 0xFF0000, (100, 70): 0x00FF00, (5, 5): 0x3050A0},
                                          *target))
        # Once released, the pointer moves alone.
        mark = self.demo.mark()
        self.x.mousemove(LEFT + 167, TOP - 11)
        self.demo.wait_for_line(r"move -?\d+ -?\d+ 20 10", mark)
        time.sleep(0.1)
        self.assertEqual(position(), target, "no drag after the release")

    # ---- Ending -------------------------------------------------------------------

    def test_escape_ends_with_status_0(self):
        self.end_with_escape()

    def test_exit_from_the_event_handling_ends_with_status_0(self):
        mark = self.point_into_window()
        self.x.key("q")
        self.assertEqual(self.demo.wait_exit(), 0, f"status; stderr: {self.demo.stderr()[-2000:]}")
        self.assertIn("key 16", self.demo.lines_since(mark))

    def test_sigterm_ends_the_process(self):
        os.kill(self.demo.pid, signal.SIGTERM)
        self.assertEqual(self.demo.wait_exit(), -signal.SIGTERM, "ended by SIGTERM itself")


class VisiblePageDrawingTest(unittest.TestCase):
    """Drawing while the visible page is the work page, every pass, as the backend's thread
    presents it: the window shows the picture, and a ThreadSanitizer build stays silent."""

    def test_drawing_on_the_visible_page_shows_the_picture(self):
        server = XServer().start()
        demo = Program(server, [built("tests/tumblix_sdl_demo"), "page0"])
        try:
            demo.wait_for_line("ready")
            info = server.window_info(server.find_window(demo.pid))
            # Each move redraws the page under the presenting thread's reads.
            for step in range(40):
                server.mousemove(info["x"] + 100 + step, info["y"] + 120)
            # Moves that queue up behind one another arrive merged, their steps summed.
            demo.wait_for_line(r"move 139 120 \d+ 0")
            expected = on_desktop(expected_picture(), info["x"], info["y"])
            expected.update(on_desktop(marker_at(139, 120), info["x"], info["y"]))
            server.wait_for_pixels(expected)
            server.xdotool("keydown", "Escape", "sleep", 0.05, "keyup", "Escape")
            self.assertEqual(demo.wait_exit(), 0, f"status; stderr: {demo.stderr()[-2000:]}")
        finally:
            demo.stop()
            server.stop()
        demo.assert_clean_stderr()


class StartAndServerLossTest(unittest.TestCase):
    """Without a display the program says why and ends with 1; when its X server goes
    away it ends with 1 instead of hanging."""

    def test_no_display_gives_a_clear_message_and_status_1(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        done = subprocess.run([built("tests/tumblix_sdl_demo")], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=xharness.DEFAULT_TIMEOUT)
        self.assertEqual(done.returncode, 1)
        first_line = done.stderr.decode().split("\n", 1)[0]
        self.assertRegex(first_line, r"^tumblix: cannot open the window: \S")

    def test_losing_the_server_ends_with_status_1(self):
        server = XServer().start()
        demo = Program(server, [built("tests/tumblix_sdl_demo")])
        try:
            demo.wait_for_line("ready")
            server.process.kill()
            self.assertEqual(demo.wait_exit(), 1)
            self.assertIn("tumblix: lost the connection to the X server", demo.stderr())
        finally:
            demo.stop()
            server.stop()
        demo.assert_clean_stderr()


if __name__ == "__main__":
    xharness.main(__doc__)
