#!/usr/bin/env python3
"""End-to-end tests of the real game (B/tumblix, run in the source folder so that it finds
Res/) in a private X server without a window manager, played with xdotool like a person
(drags at a mouse's own rates with moves through the X test extension, xclient.py) and
checked against whole-window pictures worked out from the drawing rules (gamemodel.py).
The dealt board is known from the clock: the game seeds its generator with the whole
seconds at its start, so the test tries the seconds around the start and keeps the one
whose deal is on the screen.
"""

import math
import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gamemodel  # noqa: E402
import xharness  # noqa: E402
from gamemodel import HEIGHT, WIDTH  # noqa: E402
import xclient  # noqa: E402
# The picture files' own reader, written apart from the program's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from CheckPictureFiles import read_png  # noqa: E402
from xgrab import Grabber  # noqa: E402
from xharness import HarnessError, Program, XServer, built  # noqa: E402

# Centred on the 1024 x 768 screen.
LEFT = (xharness.SCREEN_WIDTH - WIDTH) // 2   # 392
TOP = (xharness.SCREEN_HEIGHT - HEIGHT) // 2  # 239

# The intro: 100 frames of at least 20 ms, the first shown after the first pause.
INTRO_SECONDS = 2.0
# Window pixels away from every block zone, the title bar and the button.
RESTING_POINT = (10, 250)
BUTTON_CENTRE = (120, 268)
# X buttons 1, 3, 2 are the game's codes 1, 2, 4.
X_BUTTON = {1: 1, 2: 3, 4: 2}
# A title-bar drag of this many one-pixel steps.
DRAG_STEPS = 600
# The icon sizes the window shows to the desktop, in the order of its icon property.
WINDOW_ICON_SIZES = (48, 64, 128)
# The predefined atom of X's Latin-1 text type.
XA_STRING = 31



class Game:
    """One run of the game: its process, window, deal, pointer and screen."""

    def __init__(self, server, grabber, pictures, oracle):
        self.x = server
        self.grabber = grabber
        self.pictures = pictures
        self.oracle = oracle
        # Centred on the server's screen.
        self.left, self.top = (server.width - WIDTH) // 2, (server.height - HEIGHT) // 2
        started = time.time()
        self.process = Program(server, [built("tumblix")], cwd=xharness.source_dir)
        self.window = server.find_window(self.process.pid)
        found = time.time()
        # The seed is taken right after the window opens: one of these whole seconds.
        self.seeds = list(range(math.floor(started) - 1, math.floor(found) + 2))
        self.deals = {seed: oracle.deals(seed, 2) for seed in self.seeds}
        self.seed = None
        self.board = None
        self.hover = None

    # ---- The screen --------------------------------------------------------------

    def shot(self):
        return self.grabber.grab(self.left, self.top, WIDTH, HEIGHT)

    def wait_for(self, picture, what, timeout=xharness.DEFAULT_TIMEOUT):
        """Polls the window until it shows exactly `picture`; returns that shot."""
        last = {}

        def check():
            shot = self.shot()
            last["shot"] = shot
            return shot if shot.pixels == picture else None

        def describe():
            shot = last.get("shot")
            if shot is None:
                return what
            wrong = [(i % WIDTH, i // WIDTH, p, e) for i, (p, e) in enumerate(zip(shot.pixels, picture)) if p != e]
            sample = ", ".join(f"({x}, {y}): 0x{p:06X} not 0x{e:06X}" for x, y, p, e in wrong[:6])
            return f"{what}: {len(wrong)} pixels differ, {sample}"
        return xharness.wait_until(check, timeout, 0.005, describe)

    def frame(self, **kwargs):
        """The main-loop picture of the current board, hover and caption."""
        kwargs.setdefault("hover", self.hover)
        return self.pictures.main_loop_frame(self.board, **kwargs)

    def wait_for_board(self, timeout=xharness.DEFAULT_TIMEOUT):
        """Waits until the main loop shows one of the candidate seeds' first deal; sets
        the seed and the board."""
        pictures = {seed: self.pictures.main_loop_frame(deals[0][0]) for seed, deals in self.deals.items()}
        last = {}

        def check():
            shot = self.shot()
            last["shot"] = shot
            for seed, picture in pictures.items():
                if shot.pixels == picture:
                    return seed
            return None

        def describe():
            shot = last.get("shot")
            counts = {seed: sum(p != e for p, e in zip(shot.pixels, picture)) for seed, picture in pictures.items()}
            return f"the first deal of one of the seeds {self.seeds}; differing pixels per seed: {counts}"
        self.seed = xharness.wait_until(check, timeout, 0.01, describe)
        self.board = self.deals[self.seed][0][0]
        return self.seed

    # ---- The pointer -----------------------------------------------------------------

    def desktop(self, x, y):
        return self.left + x, self.top + y

    def point(self, x, y):
        """Moves the pointer to window pixel (x, y); the hover follows from the rules."""
        self.x.mousemove(*self.desktop(x, y))
        self.hover = gamemodel.hovered_block(x, y)

    def hover_block(self, block):
        self.point(*gamemodel.turn_centre(block))
        self.wait_for(self.frame(), f"the highlight of block {block}")

    def click(self, button=1):
        self.x.xdotool("mousedown", X_BUTTON[button], "mouseup", X_BUTTON[button])

    def end_with_escape(self):
        # Held for 50 ms as a person would: the key is tested once a pass.
        self.point(*RESTING_POINT)
        self.x.xdotool("keydown", "Escape", "sleep", 0.05, "keyup", "Escape")
        return self.process.wait_exit()

    def position(self):
        info = self.x.window_info(self.window)
        return info["x"], info["y"]


class GameCase(unittest.TestCase):
    """A private X server for the class, and a fresh game for each test."""
    server = None
    screen = (xharness.SCREEN_WIDTH, xharness.SCREEN_HEIGHT)

    @classmethod
    def setUpClass(cls):
        cls.server = XServer(*cls.screen).start()
        # SDL states "no decorations" in this hint only when the server knows its atom.
        cls.server.intern_atom("_MOTIF_WM_HINTS")
        cls.grabber = Grabber(cls.server.display)
        cls.oracle = gamemodel.Oracle(built("tests/tumblix_board_oracle"))
        cls.pictures = gamemodel.Pictures(xharness.source_dir, cls.oracle)

    @classmethod
    def tearDownClass(cls):
        cls.grabber.close()
        cls.server.stop()

    def setUp(self):
        # The pointer waits away from where the window opens: no move reaches the game.
        self.server.mousemove(5, 5)
        self.game = self.start_game()

    def start_game(self):
        return Game(self.server, self.grabber, self.pictures, self.oracle)

    def tearDown(self):
        game = self.game
        try:
            if game.process.running():
                self.assertEqual(game.end_with_escape(), 0, f"status after Esc; stderr: {game.process.stderr()}")
        finally:
            game.process.stop()
        game.process.assert_clean_stderr()

    def assert_ends_with_status_0(self, game):
        self.assertEqual(game.process.wait_exit(), 0, f"exit status; stderr: {game.process.stderr()[-2000:]}")


class GameTest(GameCase):
    """The game from its first main-loop pass on."""

    # ---- The window -----------------------------------------------------------------

    def test_window_is_centred_and_drawn_as_the_rules_give(self):
        game = self.game
        info = self.server.window_info(game.window)
        self.assertEqual((info["width"], info["height"], info["border"]), (WIDTH, HEIGHT, 0), "size, no X border")
        self.assertEqual((info["x"], info["y"]), (LEFT, TOP), "centred on the desktop")
        # The whole window, pixel for pixel: graded title bar, close box, "Tumblix" on its
        # plate, border, tiles, button, board. The spot checks below spell out the title
        # bar's rule and the title's ink.
        game.wait_for_board()
        shot = game.shot()
        for r in (0, 13, 26):
            s, d, a = 0xFF, 0xE0, 9 * r
            red = d + (((s - d) * a) >> 8)
            green = d + (((0 - d) * a) >> 8)
            self.assertEqual(shot.pixel(5, r), (red << 16) | (green << 8) | green, f"title bar row {r}")
        title = [shot.pixel(x, y) for y in range(10, 18) for x in range(92, 148)]
        ink = sum(bin(bits).count("1") for ch in gamemodel.TITLE for bits in self.pictures.glyphs[ch])
        self.assertEqual(title.count(0x000000), ink, "the title's glyph pixels are black")

    def test_dragging_the_title_bar_moves_the_window_by_the_pointer_movement(self):
        game = self.game
        game.wait_for_board()
        # Left button on the title bar, then the right button beside the close box; the
        # moves come fast, so motion dropped around each window move must still count.
        for button, start, path in [
                (1, (60, 10), [(10, 5), (25, 2), (40, -5), (50, -20), (47, -31)]),
                (2, (200, 10), [(-20, 10), (-60, 30), (-100, 60), (-103, 58)])]:
            origin = game.position()
            game.point(*start)
            sx, sy = game.desktop(*start)
            chain = ["mousedown", X_BUTTON[button]]
            for dx, dy in path[:-1]:
                chain += ["mousemove", sx + dx, sy + dy]
            # Moving the window drops pointer motion not yet queued, to be counted in the
            # next move; a last move after a pause comes when no window move is under way.
            chain += ["sleep", 0.15, "mousemove", sx + path[-1][0], sy + path[-1][1], "sleep", 0.15,
                      "mouseup", X_BUTTON[button]]
            self.server.xdotool(*chain)
            target = (origin[0] + path[-1][0], origin[1] + path[-1][1])
            xharness.wait_until(lambda: game.position() == target, message=lambda: f"window at {target}, "
                                f"not {game.position()} (button {button})")
            game.left, game.top = target
            game.wait_for(game.frame(), f"the window drawn at {target}")
        # Once released, the pointer moves alone.
        game.point(150, 150)
        game.wait_for(game.frame(), "the highlight after the drag")
        self.assertEqual(game.position(), (game.left, game.top), "no drag after the release")

    # ---- Ending -----------------------------------------------------------------------

    def test_close_box_ends_with_status_0(self):
        game = self.game
        game.wait_for_board()
        game.point(224, 10)
        game.wait_for(game.frame(close_hovered=True), "the close box's hover outline")
        game.click()
        self.assert_ends_with_status_0(game)

    def test_escape_ends_with_status_0(self):
        game = self.game
        game.wait_for_board()
        self.assertEqual(game.end_with_escape(), 0, f"status after Esc; stderr: {game.process.stderr()}")

    def test_close_request_of_the_window_manager_is_ignored(self):
        game = self.game
        game.wait_for_board()
        self.server.run([built("tests/tumblix_send_close"), str(game.window)])
        # The main loop goes on: the next moves are drawn.
        for block in (5, 9):
            game.hover_block(block)
        self.assertTrue(game.process.running(), "the game runs on")
        self.assertEqual(self.server.window_info(game.window)["map_state"], "IsViewable")

    # ---- Playing ----------------------------------------------------------------------

    def test_hover_highlights_the_block_whose_zone_holds_the_pointer(self):
        game = self.game
        game.wait_for_board()
        # (window point, block): the zones' edges are inclusive on the left and top only.
        for point, block in [((67, 90), 1), ((91, 114), 1), ((92, 114), 2), ((42, 65), 1), ((41, 65), None),
                             ((191, 214), 9), ((192, 214), None), ((117, 140), 5)]:
            game.point(*point)
            self.assertEqual(game.hover, block, f"the rule's block at {point}")
            game.wait_for(game.frame(), f"the highlight of {block} with the pointer at {point}")

    def test_a_left_press_turns_a_block_anticlockwise_and_other_buttons_clockwise(self):
        game = self.game
        game.wait_for_board()
        dealt = list(game.board)
        for block, button in [(5, 1), (5, 2), (1, 4), (9, 1)]:
            with self.subTest(block=block, button=button):
                frames = self.turn_and_watch(game, block, button)
                direction = "anticlockwise" if button == 1 else "clockwise"
                sign = -1 if button == 1 else 1
                # Each frame seen is the capture turned by whole angles (neighbouring angles
                # may draw the same square), all of them the button's way.
                wrong = [angles for angles in frames if any(a * sign < 0 for a in angles)]
                self.assertEqual(wrong, [], f"every frame turned {direction}")
                angles = [min(angles, key=abs) for angles in frames]
                self.assertGreaterEqual(len({a for a in angles if a != 0}), 2,
                                        f"at least two turned frames seen: {angles}")
                self.assertEqual([abs(a) for a in angles], sorted(abs(a) for a in angles),
                                 f"the turn goes on one way: {angles}")
        # The button puts the dealt board back.
        game.point(*BUTTON_CENTRE)
        game.click()
        game.board = dealt
        game.wait_for(game.frame(), "the dealt board after Reset")

    def turn_and_watch(self, game, block, button):
        """Presses `button` on `block`, grabs the turning square until the board shows
        the turn, and returns for each distinct frame seen, in order, the angles that
        draw it."""
        game.hover_block(block)
        before = game.frame()
        capture = gamemodel.capture_of(before, block)
        game.board = gamemodel.turned(game.board, block, button)
        after = gamemodel.capture_of(game.frame(), block)
        cx, cy = gamemodel.turn_centre(block)
        left, top = game.desktop(cx - gamemodel.CAPTURE_BEFORE, cy - gamemodel.CAPTURE_BEFORE)
        size = gamemodel.CAPTURE_SIZE
        game.click(button)
        seen = []
        deadline = time.monotonic() + xharness.DEFAULT_TIMEOUT
        while True:
            square = self.grabber.grab(left, top, size, size).pixels
            if square == after:
                break
            if square != capture and (not seen or square != seen[-1]):
                seen.append(square)
            if time.monotonic() > deadline:
                raise HarnessError(f"block {block} did not finish its turn; {len(seen)} frames seen")
        game.wait_for(game.frame(), f"the board after turning block {block} with button {button}")
        frames = []
        for square in seen:
            matches = gamemodel.turn_angles_of(square, capture)
            self.assertTrue(matches, f"a frame of block {block}'s turn is the capture turned by a whole angle")
            frames.append(matches)
        return frames

    def test_after_a_cover_goes_the_block_under_the_pointer_is_highlighted_and_a_press_turns_it(self):
        game = self.game
        game.wait_for_board()
        game.hover_block(5)
        # Another program's window over the whole game: the pointer leaves the game for it,
        # moves on over block 9 where the game sees nothing, and rests there as the cover goes.
        with xclient.Connection(self.server.display) as connection:
            cover = xclient.Toplevel(connection, WIDTH + 20, HEIGHT + 20, colour=0x0000FF, x=game.left - 10,
                                     y=game.top - 10)
            cover.map()
            cover.pump(xharness.DEFAULT_TIMEOUT, until=lambda record: record[1] == "Expose")
            self.server.mousemove(*game.desktop(*gamemodel.turn_centre(9)))
            cover.pump(xharness.DEFAULT_TIMEOUT, until=lambda record: record[1] == "MotionNotify")
            cover.destroy()
        game.hover = 9
        # Before any move or press: the entry alone puts the highlight where the pointer is.
        game.wait_for(game.frame(), "the highlight of block 9, under the pointer as the cover went")
        game.click()
        game.board = gamemodel.turned(game.board, 9, 1)
        game.wait_for(game.frame(), "block 9 turned by a press with no move after the cover went")

    def test_a_dealt_board_played_to_a_win_shows_the_victory_picture_then_a_new_board(self):
        game = self.game
        game.wait_for_board()
        (_, solution), (second_board, _) = game.deals[game.seed]
        for i, (block, button) in enumerate(solution):
            game.hover_block(block)
            game.click(button)
            game.board = gamemodel.turned(game.board, block, button)
            if i + 1 < len(solution):
                game.wait_for(game.frame(), f"turn {i + 1} of {len(solution)}: block {block}, button {button}")
        self.assertEqual(game.board, gamemodel.solved(), "the way back solves the deal")
        game.wait_for(game.frame(won=True, caption="New"), "the victory picture and the caption New")
        # A press on a block while won turns nothing: no animation starts.
        game.click()
        won = game.frame(won=True, caption="New")
        held_until = time.monotonic() + 0.3
        while time.monotonic() < held_until:
            self.assertEqual(game.shot().pixels, won, "the victory picture stays after a press on the board")
        game.point(*BUTTON_CENTRE)
        game.click()
        game.board = second_board
        game.wait_for(game.frame(), "a new board from the continuing generator, and Reset")


class DragRateTest(GameCase):
    """Title-bar drags of one-pixel steps made through the test extension, as a mouse
    makes them: at an ordinary rate and at the rates of gaming mice, far more moves a
    second than the main loop takes events (one a pass). The screen is wide enough for
    the pointer to go the whole way."""
    screen = (1600, xharness.SCREEN_HEIGHT)

    def test_a_drag_lands_exactly_at_any_pointer_rate(self):
        game = self.game
        game.wait_for_board()
        # To and fro along the title bar: (moves a second, x of each step).
        with xclient.Connection(self.server.display) as pointer:
            for rate, step in [(250, 1), (2000, -1), (8000, 1)]:
                with self.subTest(rate=rate):
                    self.drag(game, pointer, rate, step)

    def drag(self, game, pointer, rate, step):
        origin = game.position()
        sx, sy = game.desktop(60, 10)
        pointer.fake_motion(sx, sy)
        pointer.fake_button(1, True)
        # The drag's first move is judged by the server before the rest go out without
        # waiting; motion read meanwhile counts only in a later move, so the fast moves
        # start once the window has made that first step.
        pointer.fake_motion(sx + step, sy)
        first = (origin[0] + step, origin[1])
        xharness.wait_until(lambda: game.position() == first, message=lambda: f"the drag's first step to "
                            f"{first}, the window at {game.position()}")
        reached = self.paced_moves(pointer, [(sx + step * k, sy) for k in range(2, DRAG_STEPS + 1)], rate)
        pointer.fake_button(1, False)
        target = (origin[0] + step * DRAG_STEPS, origin[1])
        print(f"drag at {rate} moves a second: the driver sent them at {reached:.0f} a second")
        try:
            xharness.wait_until(lambda: game.position() == target, message=lambda: f"the window "
                                f"{DRAG_STEPS} px away at {target}, not at {game.position()}, after "
                                f"{DRAG_STEPS} steps of 1 px at {rate} moves a second")
        finally:
            game.left, game.top = game.position()  # where the next drag starts
        # Once the pointer moves on alone, every event of the drag has been taken.
        game.point(150, 150)
        game.wait_for(game.frame(), f"the highlight after the drag at {rate} a second, the window at "
                      f"{game.position()}")
        self.assertEqual(game.position(), target, f"{DRAG_STEPS} steps of 1 px at {rate} moves a second")
        if reached < 0.75 * rate:
            self.skipTest(f"the drag at {rate} moves a second landed exactly, but the driver reached only "
                          f"{reached:.0f} moves a second on this machine")

    @staticmethod
    def paced_moves(pointer, points, rate):
        """Sends each point's move at its moment on the clock, `rate` a second; returns the
        rate the moves went out at."""
        begun = time.monotonic()
        for k, (x, y) in enumerate(points):
            due = begun + k / rate
            while True:
                left = due - time.monotonic()
                if left <= 0:
                    break
                if left > 0.001:
                    time.sleep(left - 0.0005)  # the rest in a spin: a sleep overshoots
            pointer.fake_motion(x, y)
        took = time.monotonic() - begun
        return (len(points) - 1) / took if took > 0 else math.inf


class WindowTest(unittest.TestCase):
    """What the game's window tells the desktop, on a server where no window manager has
    run yet (nothing has made the no-decoration hint's atom known)."""

    def test_the_window_is_a_top_level_of_class_tumblix_named_tumblix_with_the_icon_files_as_its_icon(self):
        server = XServer().start()
        game = None
        try:
            game = Program(server, [built("tumblix")], cwd=xharness.source_dir)
            window = server.find_window(game.pid)
            with xclient.Connection(server.display) as connection:
                icon = connection.property(window, "_NET_WM_ICON")
                window_class = connection.property(window, "WM_CLASS")
                transient_for = connection.property(window, "WM_TRANSIENT_FOR")
                name = connection.property(window, "WM_NAME")
                # Asked for as a STRING: a property of another type reads back empty.
                icon_name = connection.property(window, "WM_ICON_NAME", kind=XA_STRING)
            self.assertEqual(bytes(window_class or []), b"tumblix\0tumblix\0", "WM_CLASS")
            self.assertEqual(bytes(name or []), b"Tumblix", "WM_NAME")
            self.assertEqual(bytes(icon_name or []), b"Tumblix", "WM_ICON_NAME, the name while iconified")
            self.assertIsNone(transient_for, "a top-level window is no one's transient")
            self.assertIsNotNone(icon, "the window has an icon")
            icon = [word & 0xFFFFFFFF for word in icon]  # Xlib widens the 32-bit words with their sign
            expected = []
            for size in WINDOW_ICON_SIZES:
                path = os.path.join(xharness.source_dir, "data", "icons", "hicolor", f"{size}x{size}", "apps",
                                    "tumblix.png")
                width, height, rows = read_png(path)
                self.assertEqual((width, height), (size, size), path)
                expected += [width, height] + [row[x + 3] << 24 | row[x] << 16 | row[x + 1] << 8 | row[x + 2]
                                               for row in rows for x in range(0, 4 * width, 4)]
            if icon != expected:
                wrong = next(k for k, (got, want) in enumerate(zip(icon + [None] * len(expected), expected))
                             if got != want)
                self.fail(f"the icon property ({len(icon)} words) differs from the icon files ({len(expected)} "
                          f"words) first at word {wrong}: {icon[wrong] if wrong < len(icon) else None} "
                          f"not {expected[wrong]}")
        finally:
            if game is not None:
                game.stop()
                game.assert_clean_stderr()
            server.stop()


class IntroTest(GameCase):
    """The intro, watched from its first frame."""

    def setUp(self):
        self.server.mousemove(5, 5)
        # Worked out before the start: the first frames pass quickly.
        self.pictures.intro_frame(0)
        self.game = None

    def tearDown(self):
        if self.game is not None:
            super().tearDown()

    def test_the_intro_builds_up_over_two_seconds_then_the_board_appears(self):
        pictures = self.pictures
        ew, eh, emblem = pictures.emblem
        ex, ey = gamemodel.INTRO_AT
        # Intro picture pixels of many different values, to tell the frames apart.
        samples = [(ex + x, ey + y, emblem[y * ew + x]) for y in range(0, eh, 7) for x in range(0, ew, 11)
                   if emblem[y * ew + x] != gamemodel.MASK_RGB]

        def frames_shown(shot, when):
            """The intro frames k (blended k times) that the shot shows, checked on the
            whole window."""
            ks = [k for k in range(gamemodel.INTRO_FRAMES + 1)
                  if all(shot.pixel(x, y) == pictures.intro_value(rgb, k) for x, y, rgb in samples)]
            self.assertTrue(any(shot.pixels == pictures.intro_frame(k) for k in ks),
                            f"the window {when} is an intro frame (sampled as frames {ks})")
            return ks

        self.game = game = self.start_game()
        # The window opens black; the first page copy brings the frame window.
        def framed():
            shot = game.shot()
            return shot if shot.pixel(0, 0) == gamemodel.FRAME_COLOUR else None
        first = xharness.wait_until(framed, message="the first intro frame")
        shown = {"at the first frame": frames_shown(first, "at the first frame")}
        for delay in (0.3, 1.5):
            time.sleep(max(first.time + delay - time.monotonic(), 0))
            when = f"{delay} s into the intro"
            shown[when] = frames_shown(game.shot(), when)
            if delay == 0.3:
                # Esc pressed and released during the intro changes nothing.
                game.point(*RESTING_POINT)
                self.server.key("Escape")
        early, late = shown["0.3 s into the intro"], shown["1.5 s into the intro"]
        self.assertLess(max(early), min(late), "the picture builds up")
        # Pixels only ever move towards the picture's own values.
        for x, y, rgb in samples:
            for shift in (16, 8, 0):
                s = (rgb >> shift) & 0xFF
                a = (pictures.intro_value(rgb, early[0]) >> shift) & 0xFF
                b = (pictures.intro_value(rgb, late[0]) >> shift) & 0xFF
                self.assertLessEqual(abs(s - b), abs(s - a), f"pixel ({x}, {y}) nears the picture")
        game.wait_for_board(timeout=INTRO_SECONDS + xharness.DEFAULT_TIMEOUT)
        board_seen = time.monotonic()
        # After frame k come 100 - k pauses of 20 ms; a frame shows up to one present
        # (30 ms) late.
        k = max(shown["at the first frame"])
        pauses = (gamemodel.INTRO_FRAMES - k) * INTRO_SECONDS / gamemodel.INTRO_FRAMES
        self.assertGreaterEqual(board_seen - first.time, pauses - 0.02 - 0.03,
                                f"the board comes after the intro's pauses (frame {k} first seen)")
        self.assertTrue(game.process.running(), "Esc during the intro did not end the game")

if __name__ == "__main__":
    xharness.main(__doc__)
