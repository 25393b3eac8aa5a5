#!/usr/bin/env python3
"""End-to-end test of the real game against hostile pictures: for each of the three
picture files and each hostile form (malformed BMPs of many kinds, a directory, a FIFO,
an unreadable file, a 2 GiB sparse file, symlink loops, a device), the game is started
in a private X server from a folder whose Res/ holds the good pictures with that one file
replaced. Every start must reach the main loop in no more than START_RATIO times the
median start of the same game with its standard pictures, started among the hostile cases
on the same servers in the same run (no hang and no slow path, on an idle machine as on a
busy one), and Esc must end the game with status 0. The cases run in parallel, one game per
X server at a time, since Esc goes to the window under the pointer and games on one server
would overlap."""

import os
import queue
import random
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xharness  # noqa: E402
from xharness import HarnessError, Program, XServer, built  # noqa: E402

PICTURES = ("bg.bmp", "emblem.bmp", "Victory.bmp")
WIDTH, HEIGHT = 240, 290
SCREEN = 400            # room for the window; a small screen keeps each X server small
# A start (from the process start to the main loop's first frame) may take this many times
# the median start with the standard pictures: a hostile picture may cost at most about
# one more start, where a slow path (reading the 2 GiB file, converting a huge picture)
# costs many; starts made side by side on a busy machine differ by a third or so.
START_RATIO = 2.0
# Starts with the standard pictures, spread evenly over the run.
STANDARD_STARTS = 12
# Only a guard against a hang: a start or an exit that has not come by then never will.
# It is far beyond what a sanitizer build on a machine with every core busy needs.
HANG_SECONDS = 120.0
INTRO_SECONDS = 2.0     # 100 frames of 20 ms before the main loop

# Window pixels that only the main loop draws: the board's gradient, whose row y has the
# colour 0xAF0000 + y, at two places no highlight or number covers.
MAIN_LOOP_PIXELS = {(30, 50): 0xAF0032, (210, 240): 0xAF00F0}
# A background tile pixel, beside the board and inside the frame.
TILE_PIXEL = (10, 40)
TILE_LEFT, TILE_TOP = 4, 26
PLAY_BACKGROUND = 0xBF005F
MASK = 0xFFFF00FF


def alpha_over(d, s):
    """The alpha blit's rule per colour channel: d + floor((s - d) * a / 256)."""
    a = s >> 24
    out = 0
    for shift in (0, 8, 16):
        dc, sc = (d >> shift) & 0xFF, (s >> shift) & 0xFF
        out |= (dc + (sc - dc) * a // 256) << shift
    return out


# A tile picture that does not load stays MaskColour, drawn opaque over the background.
MAGENTA_TILE = alpha_over(PLAY_BACKGROUND, MASK)  # 0xFE00FE


# ---- BMP bytes ---------------------------------------------------------------------

def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def info40(width, height, bits, compression=0, planes=1, image_size=0, colours_used=0, size_field=40):
    """A 40-byte info header; `size_field` is what its first field claims."""
    return (u32(size_field) + u32(width) + u32(height) + u16(planes) + u16(bits) + u32(compression) +
            u32(image_size) + u32(2835) + u32(2835) + u32(colours_used) + u32(0))


def bmp(info, rest=b"", offset=None, signature=b"BM", file_size=None):
    """File header + info header + the rest (palette, masks, pixels). The pixel offset is
    right after the info header unless given."""
    if offset is None:
        offset = 14 + len(info)
    total = 14 + len(info) + len(rest)
    return signature + u32(total if file_size is None else file_size) + u32(0) + u32(offset) + info + rest


def plain24(width=64, height=64, fill=0x40):
    stride = (width * 3 + 3) // 4 * 4
    return bmp(info40(width, height, 24), bytes([fill]) * (stride * height))


def grey_palette(entries):
    return b"".join(bytes([i & 0xFF, i & 0xFF, i & 0xFF, 0]) for i in range(entries))


def rle8(data, width=8, height=4):
    return bmp(info40(width, height, 8, compression=1, image_size=len(data)), grey_palette(256) + data,
               offset=14 + 40 + 1024)


def rle4(data, width=8, height=4):
    return bmp(info40(width, height, 4, compression=2, image_size=len(data)), grey_palette(16) + data,
               offset=14 + 40 + 64)


def garbage(seed, size, prefix=b""):
    generator = random.Random(seed)
    return prefix + bytes(generator.getrandbits(8) for _ in range(size))


GOOD = plain24()

# name: (bytes, loads nothing). "Loads nothing" marks files that fail before any pixel is
# converted: the tile then shows MaskColour. The others may leave some rows converted.
MALFORMED = {
    # Cut short.
    "empty": (b"", True),
    "signature-only": (b"BM", True),
    "cut-file-header": (GOOD[:10], True),
    "file-header-only": (GOOD[:14], True),
    "cut-info-header": (GOOD[:30], True),
    "headers-without-pixels": (GOOD[:54], False),
    "cut-mid-row": (GOOD[:54 + 64 * 3 * 10 + 7], False),
    # Huge dimensions on a tiny file.
    "huge-32bit": (bmp(info40(0x7FFFFFFF, 0x7FFFFFFF, 32), bytes(16)), False),
    "huge-row-24bit": (bmp(info40(0x40000000, 1, 24), bytes(64)), False),
    "huge-row-16bit": (bmp(info40(0x80000000, 2, 16), bytes(64)), False),
    "width-all-ones-1bit": (bmp(info40(0xFFFFFFFF, 1, 1), grey_palette(2) + bytes(8)), False),
    "height-min-top-down": (bmp(info40(64, 0x80000000, 24), bytes(64)), False),
    "height-huge-top-down": (bmp(info40(64, -0x7FFFFFFF, 24), bytes(64)), False),
    "huge-core-header": (bmp(u32(12) + u16(0xFFFF) + u16(0xFFFF) + u16(1) + u16(24), bytes(16)), False),
    "huge-rle8": (rle8(bytes([0x00, 0x01]), 0x7FFFFFFF, 0x7FFFFFFF), False),
    "negative-width": (bmp(info40(-64, 64, 24), bytes(64 * 64 * 3)), True),
    "zero-width": (bmp(info40(0, 64, 24), bytes(64)), True),
    "zero-height": (bmp(info40(64, 0, 24), bytes(64)), True),
    # Bad offsets.
    "offset-all-ones": (bmp(info40(64, 64, 24), bytes(64 * 64 * 3), offset=0xFFFFFFFF), True),
    "offset-top-bit": (bmp(info40(64, 64, 24), bytes(64 * 64 * 3), offset=0x80000000), True),
    "offset-zero": (bmp(info40(64, 64, 24), bytes(64 * 64 * 3), offset=0), False),
    "offset-in-info-header": (bmp(info40(64, 64, 24), bytes(64 * 64 * 3), offset=20), False),
    "offset-at-end": (bmp(info40(64, 64, 24), bytes(64 * 64 * 3), offset=54 + 64 * 64 * 3), True),
    "offset-one-before-end": (bmp(info40(8, 8, 24), bytes(8 * 8 * 3), offset=54 + 8 * 8 * 3 - 1), False),
    "lying-file-size": (bmp(info40(64, 64, 24), bytes(64 * 3 * 5), file_size=0xFFFFFFFF), False),
    # Bad bit depths, header sizes, compressions, planes.
    **{f"bits-{bits}": (bmp(info40(64, 64, bits), bytes(4096)), True) for bits in (0, 3, 15, 33, 64, 0xFFFF)},
    **{f"info-size-{size:x}": (bmp(info40(64, 64, 24, size_field=size), bytes(4096)), True)
       for size in (0, 11, 13, 0xFFFFFFFF)},
    "info-size-past-end": (bmp(info40(64, 64, 24, size_field=1000), bytes(100)), True),
    "v5-header-cut": (bmp(info40(64, 64, 32, size_field=124))[:60], True),
    **{f"compression-{c:x}": (bmp(info40(64, 64, 24, compression=c), bytes(4096)), True)
       for c in (4, 5, 6, 0xFFFFFFFF)},
    "planes-7": (bmp(info40(64, 64, 24, planes=7), bytes(64 * 64 * 3)), True),
    "signature-BA": (b"BA" + GOOD[2:], True),
    "raw-dump-FD": (garbage(1, 600, b"\xFD"), True),
    "raw-dump-FE": (garbage(2, 600, b"\xFE"), True),
    "garbage": (garbage(3, 4096), True),
    "garbage-after-signature": (garbage(4, 4096, b"BM"), False),
    # Run-length data that runs past its rows and its picture.
    "rle8-run-past-row": (rle8(bytes([0xFF, 0x01, 0x00, 0x00, 0xFF, 0x02, 0x00, 0x01])), False),
    "rle8-absolute-past-row": (rle8(bytes([0x00, 0xFE]) + bytes(range(254)) + bytes([0x00, 0x01])), False),
    "rle8-delta-past-picture": (rle8(bytes([0x00, 0x02, 0xFF, 0xFF, 0x04, 0x01, 0x00, 0x01])), False),
    "rle8-more-rows-than-picture": (rle8(bytes([0x00, 0x00]) * 1000 + bytes([0x08, 0x03, 0x00, 0x01])), False),
    "rle8-without-end": (rle8(bytes([0x02, 0x05]) * 40), False),
    "rle8-absolute-cut": (rle8(bytes([0x00, 0x40]) + bytes(10)), False),
    "rle8-top-down": (bmp(info40(8, -4, 8, compression=1), grey_palette(256) + bytes([0x08, 0x01, 0x00, 0x01]),
                          offset=14 + 40 + 1024), True),
    "rle8-on-24bit": (bmp(info40(8, 4, 24, compression=1), bytes([0x08, 0x01, 0x00, 0x01])), True),
    "rle4-run-past-row": (rle4(bytes([0xFF, 0x12, 0x00, 0x00, 0xFF, 0x34, 0x00, 0x01])), False),
    "rle4-absolute-past-row": (rle4(bytes([0x00, 0xFF]) + bytes(range(128)) + bytes([0x00, 0x01])), False),
    # Palette indices beyond the entries the file declares or holds.
    "palette-index-out-of-range": (bmp(info40(64, 64, 8, colours_used=2), grey_palette(2) + bytes([0xFF]) * 4096,
                                       offset=14 + 40 + 8), False),
    "palette-4bit-one-entry": (bmp(info40(64, 64, 4, colours_used=1), grey_palette(1) + bytes([0xFF]) * 2048,
                                   offset=14 + 40 + 4), False),
    "palette-cut": (bmp(info40(64, 64, 8), grey_palette(40)), True),
    "colours-used-all-ones": (bmp(info40(64, 64, 8, colours_used=0xFFFFFFFF), grey_palette(256) + bytes(4096)),
                              False),
    # Bit-field masks that are empty, overlap, are missing, or come with palette pixels.
    "bitfields-zero-masks": (bmp(info40(16, 16, 32, compression=3), u32(0) * 3 + bytes(16 * 16 * 4)), False),
    "bitfields-full-masks": (bmp(info40(16, 16, 32, compression=3), u32(0xFFFFFFFF) * 3 + bytes(16 * 16 * 4)),
                             False),
    "bitfields-masks-missing": (bmp(info40(16, 16, 16, compression=3)), True),
    "bitfields-on-8bit": (bmp(info40(16, 16, 8, compression=3), u32(0xFF) * 3 + grey_palette(256) + bytes(256)),
                          True),
}

# The sparse file: a valid 24-bit header whose pixel rows fill 2 GiB of holes.
SPARSE_WIDTH, SPARSE_HEIGHT = 32768, 21846
SPARSE_ROW = SPARSE_WIDTH * 3


def write_bytes(path, data):
    with open(path, "wb") as out:
        out.write(data)


def make_sparse(path, good):
    size = 54 + SPARSE_ROW * SPARSE_HEIGHT
    assert size >= 2 ** 31
    write_bytes(path, bmp(info40(SPARSE_WIDTH, SPARSE_HEIGHT, 24, image_size=SPARSE_ROW * SPARSE_HEIGHT),
                          file_size=size & 0xFFFFFFFF))
    subprocess.run(["truncate", "-s", str(size), str(path)], check=True)


def make_unreadable(path, good):
    write_bytes(path, good)
    os.chmod(path, 0)


def make_loop(path, good):
    partner = path + ".loop"
    os.symlink(os.path.basename(partner), path)
    os.symlink(os.path.basename(path), partner)


class Form:
    """One hostile thing put in place of a picture file."""

    def __init__(self, name, make, loads_nothing, unprivileged=False):
        self.name = name
        self.make = make            # make(path, good picture bytes)
        self.loads_nothing = loads_nothing  # None: it loads the good picture
        self.unprivileged = unprivileged


def malformed_form(name, data, loads_nothing):
    return Form(name, lambda path, good: write_bytes(path, data), loads_nothing)


# The picture the game comes with, in its place: the start every other is measured by.
STANDARD = [Form(f"standard-{k}", write_bytes, None) for k in range(1, STANDARD_STARTS + 1)]


FORMS = [malformed_form(name, data, nothing) for name, (data, nothing) in MALFORMED.items()] + [
    Form("directory", lambda path, good: os.mkdir(path), True),
    Form("fifo", lambda path, good: os.mkfifo(path), True),
    Form("device", lambda path, good: os.symlink("/dev/zero", path), True),
    Form("symlink-to-itself", lambda path, good: os.symlink(os.path.basename(path), path), True),
    Form("symlink-loop", make_loop, True),
    Form("dangling-symlink", lambda path, good: os.symlink("missing.bmp", path), True),
    Form("missing", lambda path, good: None, True),
    Form("sparse-2GiB", make_sparse, False),
    # Root reads a file of mode 000 anyway; an unprivileged user cannot.
    Form("mode-000", make_unreadable, None if os.geteuid() == 0 else True),
]
if os.geteuid() == 0:
    FORMS.append(Form("mode-000-unprivileged", make_unreadable, True, unprivileged=True))


# ---- The unprivileged game ---------------------------------------------------------

SANITIZER_OPTIONS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS")
SUPPRESSIONS = re.compile(r"""suppressions=('[^']*'|"[^"]*"|[^\s:,]+)""")


def unprivileged_argv(folder, game):
    """The command that starts a copy of `game` in `folder` as user nobody. Nothing of the
    checkout may be named in it: the checkout need not be readable by anyone but its owner,
    so the binary and the sanitizers' suppression files are copied into the folder."""
    own_copy = os.path.join(folder, "tumblix")
    shutil.copy(game, own_copy)
    os.chmod(own_copy, 0o755)
    settings = []
    for variable in SANITIZER_OPTIONS:
        value = os.environ.get(variable)
        if not value:
            continue

        def copied(found, variable=variable):
            source = found.group(1).strip("'\"")
            target = os.path.join(folder, variable.lower() + ".supp")
            shutil.copy(source, target)
            os.chmod(target, 0o644)
            return f"suppressions={target}"
        settings.append(f"{variable}={SUPPRESSIONS.sub(copied, value)}")
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "env", *settings, own_copy]


def unprivileged_unavailable():
    """Why an unprivileged game cannot start here, or None when it can: setpriv must exist
    and user nobody must reach a fresh temporary folder."""
    if shutil.which("setpriv") is None:
        return "setpriv is not installed"
    folder = tempfile.mkdtemp(prefix="tumblix-hostile-probe-")
    try:
        os.chmod(folder, 0o755)
        probe = os.path.join(folder, "probe")
        write_bytes(probe, b"")
        os.chmod(probe, 0o644)
        reached = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  "test", "-r", probe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, timeout=xharness.DEFAULT_TIMEOUT)
        if reached.returncode != 0:
            return (f"user nobody cannot read {probe} (is {tempfile.gettempdir()} closed to others?) "
                    f"{reached.stderr.decode(errors='replace').strip()}")
        return None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def tile_pixel_of(picture_bytes):
    """The window pixel at TILE_PIXEL that an uncompressed bottom-up 24- or 32-bit tile
    picture gives, or None for another form."""
    offset, = struct.unpack_from("<I", picture_bytes, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", picture_bytes, 18)
    compression, = struct.unpack_from("<I", picture_bytes, 30)
    if compression != 0 or bits not in (24, 32) or height <= 0:
        return None
    x, y = TILE_PIXEL[0] - TILE_LEFT, TILE_PIXEL[1] - TILE_TOP
    stride = (width * bits // 8 + 3) // 4 * 4
    at = offset + (height - 1 - y) * stride + x * bits // 8
    b, g, r = picture_bytes[at:at + 3]
    a = picture_bytes[at + 3] if bits == 32 else 0xFF
    return alpha_over(PLAY_BACKGROUND, a << 24 | r << 16 | g << 8 | b)


# ---- Window pixels -------------------------------------------------------------------

class WindowShot:
    """One window's pixels from xwd, read directly (no converter: the polls stay cheap
    while a dozen games start at once)."""

    def __init__(self, server, window):
        done = subprocess.run(["xwd", "-silent", "-id", str(window)], env=server.env(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=xharness.DEFAULT_TIMEOUT)
        raw = done.stdout
        if done.returncode != 0 or len(raw) < 100:
            raise HarnessError(f"xwd of window {window} failed: {done.stderr.decode(errors='replace').strip()}")
        (header_size, _, pixmap_format, _, self.width, self.height, _, byte_order, _, _, _, bits_per_pixel,
         self.bytes_per_line, _, red, green, blue, _, _, colours) = struct.unpack_from(">20I", raw)
        if pixmap_format != 2 or bits_per_pixel != 32:
            raise HarnessError(f"xwd gave format {pixmap_format} at {bits_per_pixel} bits a pixel")
        self.masks = (red, green, blue)
        self.order = "<" if byte_order == 0 else ">"
        self.data = raw[header_size + 12 * colours:]
        if len(self.data) < self.bytes_per_line * self.height:
            raise HarnessError(f"xwd gave {len(self.data)} bytes of pixels for {self.width} x {self.height}")

    def pixel(self, x, y):
        """0xRRGGBB of window pixel (x, y)."""
        value, = struct.unpack_from(self.order + "I", self.data, y * self.bytes_per_line + 4 * x)
        rgb = 0
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            rgb = rgb << 8 | (value & mask) >> shift
        return rgb


# ---- Running one case --------------------------------------------------------------

class Outcome:
    def __init__(self):
        self.failure = None
        self.start_seconds = None


def run_case(server, picture, form, good_pictures, game):
    """Starts the game with `form` in place of Res/`picture`; returns an Outcome."""
    outcome = Outcome()
    folder = tempfile.mkdtemp(prefix="tumblix-hostile-")
    program = None
    try:
        # Every level readable and enterable, so that an unprivileged game can start here.
        os.chmod(folder, 0o755)
        res = os.path.join(folder, "Res")
        os.mkdir(res, 0o755)
        for name, data in good_pictures.items():
            if name != picture:
                write_bytes(os.path.join(res, name), data)
                os.chmod(os.path.join(res, name), 0o644)
        victim = os.path.join(res, picture)
        form.make(victim, good_pictures[picture])

        argv = unprivileged_argv(folder, game) if form.unprivileged else [game]

        started = time.monotonic()
        program = Program(server, argv, cwd=folder)
        window = server.find_window(program.pid, timeout=HANG_SECONDS)

        def main_loop_shown():
            if not program.running():
                raise HarnessError(f"the game ended during its start with status {program.process.poll()}; "
                                   f"stderr: {program.stderr()[-2000:]}")
            shot = WindowShot(server, window)
            if (shot.width, shot.height) != (WIDTH, HEIGHT):
                raise HarnessError(f"the window is {shot.width} x {shot.height}")
            if all(shot.pixel(x, y) == rgb for (x, y), rgb in MAIN_LOOP_PIXELS.items()):
                return shot
            return None
        # The intro alone takes two seconds. The start's length is judged once every case
        # has run, against the starts with the standard pictures.
        time.sleep(max(0.0, started + INTRO_SECONDS - time.monotonic()))
        shot = xharness.wait_until(main_loop_shown, HANG_SECONDS, 0.03, "the main loop's first frame")
        outcome.start_seconds = time.monotonic() - started

        if picture == "bg.bmp":
            got = shot.pixel(*TILE_PIXEL)
            if form.loads_nothing:
                want = MAGENTA_TILE
            elif form.loads_nothing is None:
                want = tile_pixel_of(good_pictures[picture])
            else:
                want = None
            if want is not None and got != want:
                raise HarnessError(f"tile pixel is 0x{got:06X}, expected 0x{want:06X}")

        server.xdotool("keydown", "Escape", "sleep", 0.1, "keyup", "Escape")
        status = program.wait_exit(HANG_SECONDS)
        if status != 0:
            raise HarnessError(f"exit status {status}; stderr: {program.stderr()[-2000:]}")
        program.assert_clean_stderr()
    except Exception as error:  # reported by the case's test, with its name
        outcome.failure = f"{type(error).__name__}: {error}"
    finally:
        if program is not None:
            program.stop()
        remove_folder(folder)
    return outcome


def remove_folder(folder):
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            if not os.path.islink(path):
                os.chmod(path, stat.S_IRWXU)
    shutil.rmtree(folder, ignore_errors=True)


def interleaved(cases, standard):
    """`cases` with the `standard` ones spread evenly among them, the first at the start."""
    out = list(cases)
    step = len(out) / len(standard)
    for k in reversed(range(len(standard))):
        out.insert(round(k * step), standard[k])
    return out


CASES = interleaved([(picture, form) for picture in PICTURES for form in FORMS],
                    [(PICTURES[k % len(PICTURES)], form) for k, form in enumerate(STANDARD)])


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


class HostilePictures(unittest.TestCase):
    """One test per picture file and hostile form; all of them run in setUpClass."""

    outcomes = {}
    unprivileged_skipped = None
    standard_start = None  # the median start with the standard pictures, seconds

    @classmethod
    def setUpClass(cls):
        game = built("tumblix")
        cases = CASES
        if any(form.unprivileged for _, form in CASES):
            cls.unprivileged_skipped = unprivileged_unavailable()
            if cls.unprivileged_skipped:
                print(f"skipping the unprivileged cases: {cls.unprivileged_skipped}")
                cases = [(picture, form) for picture, form in CASES if not form.unprivileged]
        good = {}
        for name in PICTURES:
            with open(os.path.join(xharness.source_dir, "Res", name), "rb") as source:
                good[name] = source.read()
        servers = queue.Queue()
        # The games mostly wait out their intros and the polls are cheap, so two servers a
        # core keep the run short without starving any start.
        count = max(2, min(24, 2 * len(os.sched_getaffinity(0)), len(cases)))
        for _ in range(count):
            servers.put(XServer(SCREEN, SCREEN).start())
        work = queue.Queue()
        for case in cases:
            work.put(case)

        def worker():
            server = servers.get()
            while True:
                try:
                    picture, form = work.get_nowait()
                except queue.Empty:
                    return
                cls.outcomes[(picture, form.name)] = run_case(server, picture, form, good, game)

        started = time.monotonic()
        # Daemons, so that a run ended by a signal does not wait for the cases in flight.
        threads = [threading.Thread(target=worker, daemon=True) for _ in range(count)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        while not servers.empty():
            servers.get().stop()
        starts = [o.start_seconds for o in cls.outcomes.values() if o.start_seconds is not None]
        standard_names = {form.name for form in STANDARD}
        standard = [o.start_seconds for (_, name), o in cls.outcomes.items()
                    if name in standard_names and o.start_seconds is not None]
        if standard:
            cls.standard_start = median(standard)
        if starts:
            print(f"{len(cases)} starts on {count} X servers in {time.monotonic() - started:.1f} s; "
                  f"start to main loop {min(starts):.2f} to {max(starts):.2f} s, with the standard pictures "
                  f"{min(standard or [0]):.2f} to {max(standard or [0]):.2f} s (median "
                  f"{cls.standard_start or 0:.2f} s)")

    def check(self, picture, form):
        if form.unprivileged and self.unprivileged_skipped:
            self.skipTest(self.unprivileged_skipped)
        outcome = self.outcomes.get((picture, form.name))
        self.assertIsNotNone(outcome, "the case did not run")
        if outcome.failure:
            self.fail(outcome.failure)
        self.assertIsNotNone(self.standard_start, "no start with the standard pictures reached the main loop")
        self.assertLessEqual(outcome.start_seconds, START_RATIO * self.standard_start,
                             f"the start took {outcome.start_seconds:.2f} s, more than {START_RATIO:g} times the "
                             f"median start with the standard pictures in this run ({self.standard_start:.2f} s)")


def _add_test(picture, form):
    def test(self):
        self.check(picture, form)
    name = f"test_{picture.split('.')[0].lower()}_{form.name.replace('-', '_')}"
    setattr(HostilePictures, name, test)


for _picture, _form in CASES:
    _add_test(_picture, _form)


if __name__ == "__main__":
    xharness.main(__doc__.splitlines()[0])
