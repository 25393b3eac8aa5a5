"""Start-and-Esc cycles of the real game: each cycle starts the game in a private X
server, waits a chosen while (inside the intro, at its end, or in the main loop), then
holds Esc down for 50 ms at a time, sent to the game's own window, until the game ends.
A game still running `timeout` seconds after the first Esc is taken as hung: the stacks
of all its threads are written to the cycle's log (gdb), then it is killed. Each cycle
writes a log of its own. Used by scripts/exit-stress (the long form) and
test_exit_cycles.py (a short form). Standard library only.
"""

import os
import random
import shutil
import subprocess
import threading
import time

from xharness import HarnessError, Program, XServer

# Esc held as a person holds it: the game tests the key once a pass.
HOLD_SECONDS = 0.05
# Between two Esc presses of a cycle.
ESC_GAP_SECONDS = 0.15
# The longest wait before the first Esc: past the intro's 2 s and well into the main loop.
LONGEST_DELAY_SECONDS = 3.0


def thread_stacks(pid):
    """Every thread's stack of process `pid`, as gdb prints them."""
    if not shutil.which("gdb"):
        return "(gdb is not installed: no stacks)\n"
    try:
        done = subprocess.run(["gdb", "-batch", "-nx", "-p", str(pid), "-ex", "thread apply all bt"],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return "(gdb did not finish within 60 s)\n"
    return done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")


class Cycler:
    """Runs cycles on one X server of its own; `log_dir` gets cycle-NNNN.log per cycle."""

    def __init__(self, program, cwd, log_dir, timeout=10.0, seed=0):
        self.program = program
        self.cwd = cwd
        self.log_dir = log_dir
        self.timeout = timeout
        self.random = random.Random(seed)
        self.server = XServer().start()
        # Keys go to the window named in each xdotool call, so the pointer may be anywhere.
        self.server.mousemove(5, 5)

    def close(self):
        self.server.stop()

    def release_escape(self):
        """Puts Esc up in the server itself. xdotool presses a key for the focused window
        through the server's own keyboard, and a release aimed at a window that closed in
        between is refused: the key would stay down and end the next game at once."""
        self.server.run(["xdotool", "keyup", "Escape"], check=False)

    def cycle(self, number):
        """One start-and-Esc cycle; returns (ok, one line saying what happened)."""
        delay = self.random.uniform(0.0, LONGEST_DELAY_SECONDS)
        log = [f"cycle {number}: display {self.server.display}, first Esc {delay:.3f} s after the window"]
        t0 = time.monotonic()

        def note(text):
            log.append(f"{time.monotonic() - t0:8.3f} s  {text}")

        game = Program(self.server, [self.program], cwd=self.cwd)
        note(f"started, pid {game.pid}")
        ok, summary = False, ""
        try:
            try:
                window = self.server.find_window(game.pid)
            except HarnessError as error:
                summary = f"no window: {error}"
                note(summary)
                return False, summary
            note(f"window {window}")
            until = time.monotonic() + delay
            while game.running() and time.monotonic() < until:
                time.sleep(0.01)
            if not game.running():
                summary = f"ended by itself before any Esc, status {game.process.poll()}"
                note(summary)
                return False, summary
            presses = 0
            first = time.monotonic()
            while game.running():
                if time.monotonic() - first > self.timeout:
                    break
                presses += 1
                try:
                    self.server.xdotool("keydown", "--window", window, "Escape", "sleep", HOLD_SECONDS,
                                        "keyup", "--window", window, "Escape")
                except HarnessError as error:
                    # The window may be gone between the check and the call: the game ended.
                    note(f"xdotool: {error.args[0].splitlines()[0]}")
                time.sleep(ESC_GAP_SECONDS)
            if game.running():
                summary = f"still running {self.timeout:.0f} s after the first of {presses} Esc presses"
                note(summary + "; the stacks of all threads:")
                log.append(thread_stacks(game.pid))
                return False, summary
            status = game.wait_exit()
            stderr = game.stderr()
            note(f"ended with status {status} after {presses} Esc presses")
            if stderr:
                log.append("stderr:\n" + stderr)
            ok = status == 0 and not stderr
            summary = (f"status {status}, {presses} presses, {time.monotonic() - first:.2f} s after the first"
                       + ("" if not stderr else f", stderr: {stderr.strip()[:200]}"))
            return ok, summary
        finally:
            game.stop()
            self.release_escape()
            note("ok" if ok else "FAILED")
            with open(os.path.join(self.log_dir, f"cycle-{number:04d}.log"), "w") as out:
                out.write("\n".join(log) + "\n")


def run_cycles(program, cwd, log_dir, cycles, jobs=1, timeout=10.0, report=print):
    """Runs `cycles` cycles over `jobs` X servers side by side; returns the failed cycles
    as (number, summary)."""
    os.makedirs(log_dir, exist_ok=True)
    numbers = iter(range(1, cycles + 1))
    lock = threading.Lock()
    failed = []

    def lane(index):
        try:
            cycler = Cycler(program, cwd, log_dir, timeout, seed=index)
        except HarnessError as error:
            with lock:
                failed.append((0, f"lane {index}: {error}"))
            return
        try:
            while True:
                with lock:
                    number = next(numbers, None)
                if number is None:
                    return
                ok, summary = cycler.cycle(number)
                with lock:
                    if not ok:
                        failed.append((number, summary))
                    report(f"cycle {number:4d}: {'ok' if ok else 'FAILED'}  {summary}")
        finally:
            cycler.close()

    lanes = [threading.Thread(target=lane, args=(k,)) for k in range(jobs)]
    for thread in lanes:
        thread.start()
    for thread in lanes:
        thread.join()
    return sorted(failed)

