#!/usr/bin/env python3
"""End-to-end tests of the real game left untouched in a private X server: while nothing
happens the game may sleep until something arrives, so each test first lets it wait,
then checks that what arrives still counts: a pointer move, a press, the Esc key, and
an X protocol error when another client destroys the game's window; and that the pointer
moving elsewhere on the desktop does not count as something arriving. Pictures are
worked out from the drawing rules (gamemodel.py); the game is run and played as in
test_game.py, whose Game and GameCase are used here.
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gamemodel  # noqa: E402
import xclient  # noqa: E402
import xharness  # noqa: E402
from test_game import RESTING_POINT, GameCase  # noqa: E402
from xharness import HarnessError  # noqa: E402

# Long past the intro and every pause of the main loop: any wait that the game can
# enter has begun well before the input comes.
UNTOUCHED_SECONDS = 5.0
# Between two inputs of one test: the game has drawn the first and waits again.
QUIET_SECONDS = 1.0
# The pointer outside the window: moves a second (a hand's rate, and the test extension's
# as a device makes them), for how long, and the context switches of all the game's threads
# allowed in that time for what the game does on its own (none is known of).
OUTSIDE_RATE = 100
OUTSIDE_SECONDS = 2.0
OUTSIDE_SWITCHES = 3
# The window backend's thread, by the name it gives itself.
PLATFORM_THREAD = "sdl-x11"
# A sanitizer's runtime adds threads of its own that wake on a timer.
SANITIZER_RUNTIMES = ("libtsan", "libasan")
# The error path has nothing to wait for; a game that hangs instead is found out in this
# (far beyond the fraction of a second the exit takes, on a busy machine too).
ERROR_EXIT_SECONDS = 60.0


class IdleTest(GameCase):
    """A game that has been left alone, then used."""

    def test_after_an_untouched_stretch_a_move_highlights_its_block_and_a_press_turns_it(self):
        game = self.game
        game.wait_for_board()
        pause = UNTOUCHED_SECONDS
        # Both turn directions; the second block is reached after a quiet spell too.
        for block, button in [(5, 1), (3, 2)]:
            with self.subTest(block=block, button=button):
                time.sleep(pause)
                pause = QUIET_SECONDS
                # The whole window: the block's 76 x 76 highlight rectangle in 0xBF005F
                # over the gradient, the numbers on top of it.
                game.point(*gamemodel.turn_centre(block))
                self.assertEqual(game.hover, block)
                game.wait_for(game.frame(), f"the highlight of block {block} after the game waited")
                time.sleep(QUIET_SECONDS)
                game.click(button)
                game.board = gamemodel.turned(game.board, block, button)
                game.wait_for(game.frame(), f"block {block} turned by button {button} after the game waited")

    def test_the_pointer_moving_outside_the_window_wakes_no_thread_of_the_game(self):
        game = self.game
        game.wait_for_board()
        # In the window first, so that it has had pointer events and then a leave.
        game.hover_block(5)
        # Left of the window and above it, over the bare desktop.
        path = [(20 + (i * 7) % 300, 20 + (i * 3) % 200) for i in range(int(OUTSIDE_RATE * OUTSIDE_SECONDS))]
        with xclient.Connection(self.server.display) as pointer:
            pointer.fake_motion(*path[0])
            time.sleep(QUIET_SECONDS)
            before = game.process.context_switches()
            begun = time.monotonic()
            for k, (x, y) in enumerate(path):
                time.sleep(max(0.0, begun + k / OUTSIDE_RATE - time.monotonic()))
                pointer.fake_motion(x, y)
            # What the last moves would wake has come by now.
            time.sleep(0.1)
            after = game.process.context_switches()
        woken = {tid: (name, n - before.get(tid, (name, 0))[1]) for tid, (name, n) in after.items()}
        platform = [n for name, n in woken.values() if name == PLATFORM_THREAD]
        self.assertEqual(len(platform), 1, f"one thread named {PLATFORM_THREAD}: {sorted(woken.values())}")
        main = woken.pop(game.process.pid)[1]
        sanitized = any(game.process.maps_library(runtime) for runtime in SANITIZER_RUNTIMES)
        # The game's own threads: all of them, but under a sanitizer only those the game
        # started itself.
        counted = [n for name, n in woken.values() if not sanitized or name == PLATFORM_THREAD]
        self.assertLessEqual(main + sum(counted), OUTSIDE_SWITCHES,
                             f"{len(path)} pointer moves outside the window in {OUTSIDE_SECONDS:g} s woke the "
                             f"game's threads: main thread {main} times, the others {sorted(woken.values())}")
        # The window's own pointer events still come.
        game.hover_block(3)

    def test_escape_pressed_while_the_game_waits_ends_it_with_status_0(self):
        game = self.game
        game.wait_for_board()
        # Keys go to the window under the pointer when no window manager gives the focus.
        game.point(*RESTING_POINT)
        game.wait_for(game.frame(), "the board with no highlight")
        time.sleep(UNTOUCHED_SECONDS)
        # Held for 50 ms as a person would; the game tests the key once a pass.
        self.server.xdotool("keydown", "Escape", "sleep", 0.05, "keyup", "Escape")
        try:
            status = game.process.wait_exit()
        except HarnessError as still_running:
            self.fail(f"Esc held while the game waited did not end it: {still_running}")
        self.assertEqual(status, 0, f"status after Esc; stderr: {game.process.stderr()[-2000:]}")

    def test_its_window_destroyed_by_another_client_ends_the_game_with_one_line_and_status_1(self):
        for moment in ("during the intro", "while the game waits"):
            with self.subTest(moment=moment):
                if moment == "during the intro":
                    # The game draws and presents frame after frame: the error comes while
                    # the main thread is busy.
                    game = self.game
                    xharness.wait_until(lambda: game.shot().pixel(0, 0) == gamemodel.FRAME_COLOUR,
                                        message="the first intro frame")
                else:
                    self.game.process.stop()  # ended by now, unless the case before failed
                    self.game = game = self.start_game()
                    game.wait_for_board()
                    time.sleep(UNTOUCHED_SECONDS)
                self.server.xdotool("windowclose", game.window)
                self.assert_ended_by_the_x_error(game, moment)

    def assert_ended_by_the_x_error(self, game, moment):
        try:
            status = game.process.wait_exit(ERROR_EXIT_SECONDS)
        except HarnessError as still_running:
            self.fail(f"the game did not end within {ERROR_EXIT_SECONDS:.0f} s of its window being destroyed "
                      f"{moment}: {still_running}; stderr: {game.process.stderr()[-2000:]}")
        stderr = game.process.stderr()
        lines = stderr.splitlines()
        problems = []
        if status != 1:
            problems.append(f"exit status {status}, not 1")
        if "X Error of failed request" in stderr:
            problems.append("Xlib's default handler printed its error dump: the game has no X error handler "
                            "of its own")
        if len(lines) != 1 or not lines[0].startswith("tumblix: "):
            problems.append(f"{len(lines)} lines on stderr, not one line starting with 'tumblix: '")
        if problems:
            self.fail(f"window destroyed {moment}: {'; '.join(problems)}; stderr:\n{stderr[-6000:]}")


if __name__ == "__main__":
    xharness.main(__doc__)
