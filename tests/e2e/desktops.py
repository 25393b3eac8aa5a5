"""Real desktops for the end-to-end tests: Wayland compositors started nested in an Xvfb
(the "outer" screen), each with its own runtime folder and its own Xwayland (the "inner"
display, where the game runs), and window managers on a plain Xvfb. The outer pointer is
driven with xdotool on the Xvfb, as a person's mouse would drive the compositor's
window, and the outer screen is what the tests look at.

A desktop whose program cannot start here raises Unavailable with the reason; the tests
turn that into a skip that prints it.
Standard library only.
"""

import os
import pwd
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

import xharness
from xharness import HarnessError, XServer

OUTER_WIDTH, OUTER_HEIGHT = 1600, 1000
# The compositor's output inside the outer screen.
OUTPUT_WIDTH, OUTPUT_HEIGHT = 1200, 800
# A desktop that has not started by then counts as unavailable here: far beyond the second or
# two they take, so that a busy machine does not skip one.
START_TIMEOUT = 60.0


class Unavailable(Exception):
    """A desktop that cannot run on this machine, with the reason."""


def _log_tail(path, lines=15):
    try:
        with open(path, errors="replace") as log:
            return "".join(log.readlines()[-lines:]).strip()
    except OSError:
        return ""


class InnerDisplay(XServer):
    """The compositor's Xwayland, used like a private X server: tools and programs run
    there with the display (and authority file) that the compositor gave its clients.
    Starting and stopping it is the compositor's business."""

    def __init__(self, display, xauthority=None, width=OUTPUT_WIDTH, height=OUTPUT_HEIGHT):
        super().__init__(width, height)
        self.display = display
        self.xauthority = xauthority

    def env(self, extra=None):
        env = super().env(extra)
        if self.xauthority:
            env["XAUTHORITY"] = self.xauthority
        else:
            env.pop("XAUTHORITY", None)
        return env

    def start(self, timeout=START_TIMEOUT):
        raise HarnessError("the compositor starts its own Xwayland")

    def stop(self):
        pass


class Desktop:
    """One desktop: an outer Xvfb, what runs in it, and the display the game uses.
    Subclasses fill in launch(). After start(): `outer` (the Xvfb, an XServer),
    `inner` (where programs run, an XServer), `origin` (the outer position of the
    inner display's (0, 0))."""

    name = "?"
    program = None  # the executable that must exist

    def __init__(self, width=OUTER_WIDTH, height=OUTER_HEIGHT):
        self.width, self.height = width, height
        self.outer = None
        self.inner = None
        self.origin = (0, 0)
        self.processes = []
        self.runtime = None
        self.log_path = None

    # ---- Starting and stopping -----------------------------------------------------

    def start(self):
        if self.program and not shutil.which(self.program):
            raise Unavailable(f"{self.name}: {self.program} is not installed")
        self.outer = XServer(self.width, self.height).start()
        self.runtime = tempfile.mkdtemp(prefix=f"tumblix-{self.name}-")
        os.chmod(self.runtime, 0o700)
        self.log_path = os.path.join(self.runtime, "log")
        # Stopped by the runner's clean-up too, when a run is interrupted.
        xharness._running.append(self)
        try:
            self.launch()
        except BaseException:
            self.stop()
            raise
        return self

    def launch(self):
        raise NotImplementedError

    def spawn(self, argv, env, user=None):
        """Starts a program of the desktop in a process group of its own, its output
        in the desktop's log."""
        log = open(self.log_path, "ab")
        try:
            entry = pwd.getpwnam(user) if user is not None else None

            def preexec():
                if entry is not None:
                    os.setgroups([])
                    os.setgid(entry.pw_gid)
                    os.setuid(entry.pw_uid)
                # After the change of user, which clears it: a killed test run takes the
                # compositor down (and its Xwayland with it, or with the outer Xvfb).
                xharness._die_with_parent()
            process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                       start_new_session=True, preexec_fn=preexec, cwd=self.runtime)
        finally:
            log.close()
        self.processes.append(process)
        return process

    def base_env(self, extra=None):
        env = self.outer.env({"XDG_RUNTIME_DIR": self.runtime, "HOME": self.runtime})
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE",
                     "XDG_CURRENT_DESKTOP", "SWAYSOCK"):
            env.pop(name, None)
        if extra:
            env.update(extra)
        return env

    def stop(self):
        """Ends every process of the desktop (each its own group), then the Xvfb."""
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
            # What the group left behind (Xwayland, helpers) goes with it.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        self.processes = []
        if self.outer is not None:
            self.outer.stop()
            self.outer = None
        if self.runtime is not None:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None
        if self in xharness._running:
            xharness._running.remove(self)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def died(self):
        """A reason when a process of the desktop has ended, else None."""
        for process in self.processes:
            if process.poll() is not None:
                return f"{self.name} exited with status {process.returncode}:\n{_log_tail(self.log_path)}"
        return None

    def wait_for(self, predicate, what, timeout=START_TIMEOUT):
        """Polls predicate while the desktop runs; a desktop that ends or never gets
        there is unavailable, with its log."""
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            reason = self.died()
            if reason:
                raise Unavailable(reason)
            if time.monotonic() > deadline:
                raise Unavailable(f"{self.name}: no {what} after {timeout:.0f} s:\n{_log_tail(self.log_path)}")
            time.sleep(0.05)

    def wait_inner(self, display, xauthority=None):
        """Waits until the inner display answers and the compositor's output shows in
        the outer screen; sets `inner` and `origin`."""
        inner = InnerDisplay(display, xauthority)

        def answers():
            return subprocess.run(["xwininfo", "-root"], env=inner.env(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=xharness.DEFAULT_TIMEOUT).returncode == 0
        self.wait_for(answers, f"answer from its Xwayland on {display}")
        self.inner = inner
        self.origin = self.wait_for(self.output_origin, "output window in the outer screen")

    def output_origin(self):
        """The outer position of the compositor's window: the one top-level window of
        the output's size on the Xvfb."""
        text = self.outer.run(["xwininfo", "-root", "-children"], check=False)
        for found in re.finditer(r"(0x[0-9a-f]+) .*?: \(.*?\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", text):
            width, height = int(found.group(2)), int(found.group(3))
            if (width, height) == (OUTPUT_WIDTH, OUTPUT_HEIGHT):
                info = self.outer.window_info(int(found.group(1), 16))
                if info["map_state"] == "IsViewable":
                    return info["x"], info["y"]
        return None

    # ---- Driving the outer pointer ---------------------------------------------------

    def to_outer(self, x, y):
        """Outer screen position of an inner display position."""
        return self.origin[0] + x, self.origin[1] + y

    def rest_point(self):
        """An outer position on the desktop far from where windows open: a compositor
        that draws its own pointer draws it there, off the windows being compared."""
        return self.to_outer(8, self.inner.height - 8)

    def settle_pointer(self):
        """Moves the outer pointer off the compositor's window and back in, so that the
        compositor has seen it enter."""
        ox, oy = self.origin
        self.outer.xdotool("mousemove", self.width - 5, self.height - 5, "sleep", 0.1,
                           "mousemove", ox + 20, oy + 20, "sleep", 0.1, "mousemove", ox + 25, oy + 25, "sleep", 0.1)

    def read_display_file(self, path):
        def read():
            try:
                with open(path) as f:
                    text = f.read()
            except OSError:
                return None
            return text if text.endswith("\n") and text.strip() else None
        return self.wait_for(read, "Xwayland display reported").split()


def _reporter(path):
    """A command that a compositor runs as its client: writes the X display (and
    authority file) it was given to `path`, then waits to be ended with the desktop."""
    return ["sh", "-c", f'echo "$DISPLAY $XAUTHORITY" > {path}.part && mv {path}.part {path} && exec sleep 3600']


class Weston(Desktop):
    name = "weston"
    program = "weston"

    def launch(self):
        socket = f"tumblix-{os.getpid()}-weston"
        self.spawn(["weston", "--backend=x11-backend.so", "--xwayland", f"--width={OUTPUT_WIDTH}",
                    f"--height={OUTPUT_HEIGHT}", f"--socket={socket}", "--idle-time=0"], self.base_env())

        def listening():
            # Xwayland itself starts when the first X client connects.
            found = re.search(r"xserver listening on display (:\d+)", _log_tail(self.log_path, 200))
            return found.group(1) if found else None
        display = self.wait_for(listening, "Xwayland display in its log")
        self.wait_inner(display)
        # Its pointer is out of step until it has seen the pointer enter once.
        self.settle_pointer()


def _need_dbus(name):
    if not shutil.which("dbus-run-session"):
        raise Unavailable(f"{name}: dbus-run-session is not installed")


class Mutter(Desktop):
    name = "mutter"
    program = "mutter"

    def launch(self):
        _need_dbus(self.name)
        report = os.path.join(self.runtime, "display")
        self.spawn(["dbus-run-session", "--", "mutter", "--wayland", "--nested",
                    f"--wayland-display=tumblix-{os.getpid()}-mutter", "--", *_reporter(report)],
                   self.base_env({"MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{OUTPUT_WIDTH}x{OUTPUT_HEIGHT}"}))
        fields = self.read_display_file(report)
        self.wait_inner(fields[0], fields[1] if len(fields) > 1 else None)
        self.settle_pointer()
        # Until the first press of its session, nested mutter passes on to its clients only
        # the first motion of each entry into a window (any X client, xev among them, sees
        # the press where the pointer entered): a click on the empty desktop ends that.
        x, y = self.to_outer(OUTPUT_WIDTH - 20, 20)
        self.outer.xdotool("mousemove", x, y, "sleep", 0.1, "click", 1, "sleep", 0.1)


class Sway(Desktop):
    name = "sway"
    program = "sway"
    user = "nobody"  # it refuses to run as root
    # It ignores a program's own moves, and a move handed to it follows the pointer from
    # where the pointer is when it is asked (a millisecond or two after the press), not
    # from where the drag began.
    hand_drag_bound = 3

    def launch(self):
        if not shutil.which("xhost"):
            raise Unavailable("sway: xhost is not installed (it lets the test's user on sway's Xwayland)")
        try:
            pwd.getpwnam(self.user)
        except KeyError:
            raise Unavailable(f"sway: no user {self.user} to run it as (it refuses to run as root)") from None
        report = os.path.join(self.runtime, "display")
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write(f"output X11-1 mode {OUTPUT_WIDTH}x{OUTPUT_HEIGHT}\n"
                    "xwayland enable\n"
                    "default_border none\n"
                    # The test runs as another user than the compositor and its Xwayland.
                    f"exec sh -c 'xhost +si:localuser:{pwd.getpwuid(os.getuid()).pw_name} >/dev/null; "
                    f"echo \"$DISPLAY\" > {report}.part && mv {report}.part {report}'\n")
        entry = pwd.getpwnam(self.user)
        os.chown(self.runtime, entry.pw_uid, entry.pw_gid)
        os.chown(config, entry.pw_uid, entry.pw_gid)
        self.spawn(["sway", "--config", config], self.base_env({
            "WLR_BACKENDS": "x11", "WLR_RENDERER": "pixman", "WLR_X11_OUTPUTS": "1",
            "USER": self.user, "LOGNAME": self.user}), user=self.user)
        fields = self.read_display_file(report)
        self.wait_inner(fields[0])
        self.settle_pointer()


class KWin(Desktop):
    name = "kwin_wayland"
    program = "kwin_wayland"

    def launch(self):
        _need_dbus(self.name)
        binary = shutil.which(self.program)
        try:
            runs = subprocess.run([binary, "--version"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  timeout=10).returncode == 0
        except PermissionError:
            runs = False
        if not runs:
            # Its file capability cannot be used here (no such capability in this
            # sandbox): a copy without it runs the same.
            copy = os.path.join(self.runtime, "kwin_wayland")
            shutil.copyfile(binary, copy)
            os.chmod(copy, 0o755)
            binary = copy
        report = os.path.join(self.runtime, "display")
        self.spawn(["dbus-run-session", "--", binary, "--x11-display", self.outer.display, "--xwayland",
                    "--width", str(OUTPUT_WIDTH), "--height", str(OUTPUT_HEIGHT),
                    "--socket", f"tumblix-{os.getpid()}-kwin", "--no-lockscreen", "--no-global-shortcuts",
                    "--no-kactivities", "--exit-with-session", shlex.join(_reporter(report))], self.base_env({"QT_QPA_PLATFORM": "wayland"}))
        fields = self.read_display_file(report)
        self.wait_inner(fields[0], fields[1] if len(fields) > 1 else None)
        self.settle_pointer()


class PlainX(Desktop):
    """An Xvfb with no compositor: the game runs on it directly, optionally under a
    window manager started before it."""

    name = "X"
    window_manager = None  # argv

    def __init__(self, width=OUTER_WIDTH, height=OUTER_HEIGHT, manage_now=True):
        super().__init__(width, height)
        self.manage_now = manage_now

    def launch(self):
        self.inner = self.outer
        self.origin = (0, 0)
        if self.window_manager and self.manage_now:
            self.start_window_manager()

    def start_window_manager(self):
        argv = self.window_manager
        if not shutil.which(argv[0]):
            raise Unavailable(f"{argv[0]} is not installed")
        self.spawn(argv, self.base_env())
        self.wait_for(self.managed, f"{argv[0]} managing the screen")

    def managed(self):
        """True once a window manager has announced itself on the root window."""
        return self.outer.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).count("window id") > 0


class Openbox(PlainX):
    name = "openbox"
    program = "openbox"
    window_manager = ["openbox", "--sm-disable"]


class Xfwm4(PlainX):
    name = "xfwm4"
    program = "xfwm4"
    # It reads its settings over a session bus. Its compositor would draw shadows around
    # windows on the screen the tests look at.
    window_manager = ["dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"]


COMPOSITORS = [Weston, Mutter, Sway, KWin]
