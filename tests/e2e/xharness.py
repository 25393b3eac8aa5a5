"""Shared pieces of the end-to-end tests: a private X server, programs run in it with
their output captured, their windows found and measured, screenshots with a pixel
accessor, xdotool driving, polling with timeouts, and a test runner that prints
"N passed, M failed" and leaves nothing running behind it. Standard library only.
"""

import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback
import unittest

# Every wait ends as soon as what it waits for comes, within a second or two on an idle
# machine; the limit only ends a wait that would otherwise hang, so it lies far beyond what a
# sanitizer build needs on a machine with every core busy.
DEFAULT_TIMEOUT = 60.0
# The exit status of a run in which every case was skipped: ctest's SKIP_RETURN_CODE for
# these tests (cmake/PythonTests.cmake), so it lists them as not run.
SKIPPED = 77
SCREEN_WIDTH = 1024
SCREEN_HEIGHT = 768

# Set by main() from the command line: where the built programs and the sources are.
build_dir = None
source_dir = None


class HarnessError(AssertionError):
    """A failure of the test or its setting, with a message that says which."""


# Resolved before any fork: the child only makes the call.
_prctl = ctypes.CDLL(None, use_errno=True).prctl
_PR_SET_PDEATHSIG = 1

# Everything started and not yet stopped, for the clean-up at the end of main().
_running = []


def _die_with_parent():
    # Children get SIGKILL when the harness dies, so a killed run leaves no X server.
    _prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _stop_child(owner, process, readers=()):
    """Ends `process` if it still runs (SIGKILL after a grace period), lets the threads
    reading its output finish, closes its pipes and drops `owner` from the clean-up list.
    `process` may be None: nothing was started, or it was stopped before."""
    if process is not None:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for reader in readers:
            reader.join(5)
        for pipe in (process.stdout, process.stderr):
            if pipe is not None:
                pipe.close()
    if owner in _running:
        _running.remove(owner)


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.02, message="condition"):
    """Calls predicate until it returns a true value, which is returned. Raises
    HarnessError naming `message` (a string, or a callable giving one) on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = message() if callable(message) else message
            raise HarnessError(f"timed out after {timeout:.1f} s waiting for {text}")
        time.sleep(interval)


class XServer:
    """An Xvfb on a display number it picks itself, answering before start() returns."""

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT):
        self.width = width
        self.height = height
        self.process = None
        self.display = None

    def start(self, timeout=DEFAULT_TIMEOUT):
        read_end, write_end = os.pipe()
        try:
            # -displayfd: the server takes the first free display and writes its number.
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.width}x{self.height}x24",
                 "-noreset", "-nolisten", "tcp"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE, preexec_fn=_die_with_parent)
        finally:
            os.close(write_end)
        _running.append(self)
        number = b""
        deadline = time.monotonic() + timeout
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready = select.select([pipe], [], [], max(left, 0))[0] if left > 0 else []
                chunk = pipe.read(16) if ready else b""
                if not chunk:
                    self.stop()
                    raise HarnessError("Xvfb did not report a display number")
                number += chunk
        self.display = ":" + number.decode().strip()
        wait_until(lambda: subprocess.run(["xwininfo", "-root"], env=self.env(), stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL).returncode == 0,
                   timeout, 0.05, f"X server {self.display} to answer")
        return self

    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        if extra:
            env.update(extra)
        return env

    def stop(self):
        _stop_child(self, self.process)
        self.process = None

    # ---- Tools run against this server ----------------------------------------------

    def run(self, argv, timeout=DEFAULT_TIMEOUT, check=True):
        """Runs a tool on this display; returns its stdout as text."""
        try:
            done = subprocess.run(argv, env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{argv[0]} took longer than {timeout} s: {' '.join(map(str, argv))}")
        if check and done.returncode != 0:
            raise HarnessError(f"{' '.join(map(str, argv))} failed ({done.returncode}): "
                               f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode(errors="replace")

    def xdotool(self, *args, timeout=DEFAULT_TIMEOUT):
        """One xdotool call; several commands chained in one call keep their timing."""
        return self.run(["xdotool", *map(str, args)], timeout)

    def mousemove(self, x, y):
        """Moves the pointer to desktop coordinates."""
        self.xdotool("mousemove", x, y)

    def press(self, button):
        self.xdotool("mousedown", button)

    def release(self, button):
        self.xdotool("mouseup", button)

    def click(self, button):
        self.xdotool("mousedown", button, "mouseup", button)

    def key(self, *names):
        self.xdotool("key", *names)

    def intern_atom(self, name):
        """Makes the server know an atom, as a window manager does for its hints when it
        starts; programs that use a hint only if its atom exists then set it."""
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = xlib.XOpenDisplay(self.display.encode())
        if not connection:
            raise HarnessError(f"cannot open {self.display} to intern {name}")
        try:
            if xlib.XInternAtom(connection, name.encode(), 0) == 0:
                raise HarnessError(f"the server did not intern {name}")
        finally:
            # Atoms outlive the connection while the server does not reset (-noreset).
            xlib.XCloseDisplay(connection)

    def find_window(self, pid, timeout=DEFAULT_TIMEOUT):
        """The id of the visible window of process `pid`."""
        def search():
            done = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=self.env(),
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
            ids = done.stdout.split()
            return int(ids[0]) if len(ids) == 1 else None
        return wait_until(search, timeout, 0.05, f"one visible window of process {pid}")

    def window_info(self, window):
        """xwininfo's view of a window: x, y (outer corner, border included), width,
        height, border, map_state."""
        text = self.run(["xwininfo", "-id", str(window)])
        fields = {"x": r"Absolute upper-left X:\s+(-?\d+)", "y": r"Absolute upper-left Y:\s+(-?\d+)",
                  "width": r"Width:\s+(\d+)", "height": r"Height:\s+(\d+)", "border": r"Border width:\s+(\d+)"}
        info = {}
        for name, pattern in fields.items():
            found = re.search(pattern, text)
            if not found:
                raise HarnessError(f"xwininfo gave no {name} for window {window}:\n{text}")
            info[name] = int(found.group(1))
        state = re.search(r"Map State:\s+(\w+)", text)
        info["map_state"] = state.group(1) if state else ""
        return info

    def xprop(self, window, name):
        """The value of one property as xprop prints it, or None when it is not set."""
        text = self.run(["xprop", "-id", str(window), name]).strip()
        if "not found" in text or "no such atom" in text:
            return None
        return text.split("=", 1)[1].strip() if "=" in text else None

    def screenshot(self):
        """The whole screen as an Image."""
        xwd = subprocess.Popen(["xwd", "-silent", "-root"], env=self.env(), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
        try:
            raw = subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], stdin=xwd.stdout,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=DEFAULT_TIMEOUT)
        finally:
            xwd.stdout.close()
            xwd.wait()
        expected = self.width * self.height * 3
        if raw.returncode != 0 or len(raw.stdout) != expected:
            raise HarnessError(f"screenshot failed: {len(raw.stdout)} of {expected} bytes, "
                               f"{raw.stderr.decode(errors='replace').strip()}")
        return Image(self.width, self.height, raw.stdout)

    def wait_for_pixels(self, expected, timeout=DEFAULT_TIMEOUT):
        """Polls screenshots until every (x, y): 0xRRGGBB of `expected` (desktop
        coordinates) holds; returns that screenshot."""
        last = {}

        def check():
            shot = self.screenshot()
            wrong = {point: shot.pixel(*point) for point, rgb in expected.items() if shot.pixel(*point) != rgb}
            last["wrong"] = wrong
            return shot if not wrong else None

        def describe():
            wrong = last.get("wrong", {})
            sample = ", ".join(f"{p}: 0x{v:06X} not 0x{expected[p]:06X}" for p, v in list(wrong.items())[:5])
            return f"{len(wrong)} of {len(expected)} pixels to change ({sample})"
        return wait_until(check, timeout, 0.03, describe)


class Image:
    """Rows of RGB bytes with a pixel accessor giving 0xRRGGBB."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise HarnessError(f"pixel ({x}, {y}) outside the {self.width} x {self.height} image")
        at = (y * self.width + x) * 3
        return (self.data[at] << 16) | (self.data[at + 1] << 8) | self.data[at + 2]

    def crop(self, x, y, width, height):
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise HarnessError(f"crop {width} x {height} at ({x}, {y}) outside the image")
        rows = [self.data[((y + row) * self.width + x) * 3:((y + row) * self.width + x + width) * 3]
                for row in range(height)]
        return Image(width, height, b"".join(rows))


class Program:
    """A program running on an X server, its stdout lines gathered on a thread."""

    def __init__(self, server, argv, cwd=None):
        self.server = server
        self.argv = [str(a) for a in argv]
        self.lines = []
        self.stderr_chunks = []
        self.changed = threading.Condition()
        self.process = subprocess.Popen(self.argv, env=server.env(), cwd=cwd, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=_die_with_parent)
        _running.append(self)
        self.readers = [threading.Thread(target=self._read_lines, daemon=True),
                        threading.Thread(target=self._read_stderr, daemon=True)]
        for reader in self.readers:
            reader.start()

    @property
    def pid(self):
        return self.process.pid

    def context_switches(self):
        """{thread id: (name, voluntary + nonvoluntary context switches so far)} for every
        live thread: each time a thread sleeps and wakes counts one."""
        switches = {}
        for tid in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{tid}/status") as f:
                    fields = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
                switches[int(tid)] = (fields["Name"], int(fields["voluntary_ctxt_switches"])
                                      + int(fields["nonvoluntary_ctxt_switches"]))
            except (FileNotFoundError, ProcessLookupError):
                continue  # the thread ended between the listing and the read
        return switches

    def maps_library(self, part):
        """Whether a file whose path holds `part` is mapped into the process."""
        with open(f"/proc/{self.pid}/maps") as f:
            return any(part in line for line in f)

    def _read_lines(self):
        for raw in self.process.stdout:
            with self.changed:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))
                self.changed.notify_all()

    def _read_stderr(self):
        for raw in self.process.stderr:
            with self.changed:
                self.stderr_chunks.append(raw.decode(errors="replace"))

    def stderr(self):
        with self.changed:
            return "".join(self.stderr_chunks)

    def mark(self):
        """A position in the output; lines after it can be waited for and read."""
        with self.changed:
            return len(self.lines)

    def lines_since(self, mark):
        with self.changed:
            return list(self.lines[mark:])

    def wait_for_line(self, pattern, since=0, timeout=DEFAULT_TIMEOUT):
        """Waits for a line after `since` that matches the regular expression
        completely; returns (index after it, match)."""
        compiled = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.changed:
            scanned = since
            while True:
                while scanned < len(self.lines):
                    found = compiled.fullmatch(self.lines[scanned])
                    scanned += 1
                    if found:
                        return scanned, found
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self.readers[0].is_alive()):
                    raise HarnessError(f"no line /{pattern}/ from {os.path.basename(self.argv[0])}; "
                                       f"lines after {since}: {self.lines[since:][-20:]}; "
                                       f"status {self.process.poll()}; stderr: {self.stderr()[-2000:]}")
                self.changed.wait(min(left, 0.1))

    def wait_for_lines(self, expected, since, timeout=DEFAULT_TIMEOUT):
        """Waits until len(expected) lines follow `since` and checks they are exactly
        `expected`; returns the mark after them."""
        wait_until(lambda: len(self.lines_since(since)) >= len(expected), timeout, 0.01,
                   lambda: f"lines {expected}; got {self.lines_since(since)}")
        got = self.lines_since(since)[:len(expected)]
        if got != expected:
            raise HarnessError(f"expected lines {expected}, got {got}")
        return since + len(expected)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{os.path.basename(self.argv[0])} still runs after {timeout} s; "
                               f"last lines: {self.lines_since(max(self.mark() - 20, 0))}")
        for reader in self.readers:
            reader.join(timeout)
        return status

    def running(self):
        return self.process.poll() is None

    def stop(self):
        """Ends the program if it still runs (SIGKILL after a grace period)."""
        _stop_child(self, self.process, self.readers)

    def assert_clean_stderr(self):
        """Fails on any sanitizer report in the program's error output."""
        text = self.stderr()
        for marker in ("ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"):
            if marker in text:
                raise HarnessError(f"{marker} reported:\n{text[-6000:]}")


def need_xrdb():
    if not shutil.which("xrdb"):
        print("\nskipping: xrdb is not installed", flush=True)
        raise unittest.SkipTest("xrdb is not installed: no resource database can be set")


def set_resources(server, text):
    """Sets the screen's resource database as a desktop's settings do (`xrdb -merge`);
    None removes it."""
    need_xrdb()
    argv = ["xrdb", "-remove"] if text is None else ["xrdb", "-merge"]
    done = subprocess.run(argv, input=(text or "").encode() + b"\n", env=server.env(), capture_output=True,
                          timeout=DEFAULT_TIMEOUT)
    if done.returncode != 0:
        raise HarnessError(f"{' '.join(argv)} failed: {done.stderr.decode(errors='replace').strip()}")


def built(relative):
    """Path of a built program, failing clearly when it is missing."""
    path = os.path.join(build_dir, relative)
    if not os.access(path, os.X_OK):
        raise HarnessError(f"{path} is not built")
    return path


def main(description):
    """Parses --build-dir and --source-dir, runs the calling module's unittest cases in
    the order they are written, prints "N passed, M failed" and exits 0 when none failed
    and some passed, SKIPPED when every case was skipped, and 1 otherwise. Each skip's
    reason is printed: ctest cannot say "partly run", so a run with some cases skipped
    passes and its log names them. Without Xvfb nothing runs and it exits SKIPPED.
    SIGTERM ends the run through the same clean-up as a failure."""
    global build_dir, source_dir
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    source_dir = os.path.abspath(args.source_dir)
    if not shutil.which("Xvfb"):
        print("skipped: Xvfb is not installed (Debian package xvfb)")
        sys.exit(SKIPPED)

    def terminated(signum, frame):
        raise KeyboardInterrupt(f"signal {signum}")
    signal.signal(signal.SIGTERM, terminated)

    module = sys.modules["__main__"]
    loader = unittest.TestLoader()
    # Written order, not alphabetical: easier to read a failing run from top to bottom.
    loader.sortTestMethodsUsing = None
    suite = unittest.TestSuite()
    for case in [v for v in vars(module).values() if isinstance(v, type) and issubclass(v, unittest.TestCase)]:
        names = [n for n in vars(case) if n.startswith("test") and callable(getattr(case, n))]
        for name in names:
            suite.addTest(case(name))
    try:
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    except KeyboardInterrupt as stop:
        print(f"interrupted: {stop}")
        traceback.print_exc()
        sys.exit(1)
    finally:
        # Programs first, then their servers.
        for thing in sorted(_running, key=lambda t: isinstance(t, XServer)):
            thing.stop()
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    skipped = len(result.skipped)
    passed = result.testsRun - failed - skipped
    for test, reason in result.skipped:
        print(f"skipped {test}: {reason}")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    if failed or result.testsRun == 0:
        sys.exit(1)
    sys.exit(SKIPPED if passed == 0 else 0)
