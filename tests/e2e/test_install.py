#!/usr/bin/env python3
"""Installing Tumblix: the data files pass their validators, `cmake --install` lays out the
tree as designed and its launcher runs the program from the data directory, and the Debian
package built by cpack names SDL2's runtime, unpacks into a scratch root and starts the game
from that root's launcher in Xvfb, from a working directory without Res/, showing the real
background tiles, until Esc ends it with status 0.

Run by ctest as: test_install.py --build-dir B --source-dir S
"""

import gzip
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xharness  # noqa: E402
from xharness import Program, XServer  # noqa: E402

AppId = "org.tumblix.Tumblix"
Pictures = ("bg.bmp", "emblem.bmp", "Victory.bmp")
IconSizes = (48, 64, 128, 256)

# The game's window and what the player sees of the background in it (window pixels).
WindowWidth, WindowHeight = 240, 290
BackgroundColour = 0x00BF005F  # the colour each main-loop pass clears to before the tiles
TileOriginX, TileOriginY = 4, 26  # tiles stand at (4 + 64i, 26 + 64j)
BoardArea = (20, 43, 219, 243)  # drawn over the tiles, both corners included
ButtonBacking = (94, 260, 145, 277)
VisibleBackground = (4, 27, 235, 285)  # inside the title bar and the three border strips


def Run(command, **kwargs):
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    kwargs.setdefault("text", True)
    kwargs.setdefault("timeout", 120)
    return subprocess.run(command, **kwargs)


def ProjectVersion():
    with open(os.path.join(xharness.build_dir, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.split("=", 1)[1].strip()
    raise AssertionError("no CMAKE_PROJECT_VERSION in the build's CMakeCache.txt")


def SourcePath(*parts):
    return os.path.join(xharness.source_dir, *parts)


def ReadBytes(path):
    with open(path, "rb") as f:
        return f.read()


def ExpectedFiles(launcherDir):
    """The installed tree relative to the prefix, each file with its permission bits."""
    files = {
        f"{launcherDir}/tumblix": 0o755,
        "libexec/tumblix/tumblix": 0o755,
        "share/applications/tumblix.desktop": 0o644,
        f"share/metainfo/{AppId}.metainfo.xml": 0o644,
        "share/man/man6/tumblix.6.gz": 0o644,
        "share/doc/tumblix/copyright": 0o644,
        "share/doc/tumblix/changelog.gz": 0o644,
    }
    for picture in Pictures:
        files[f"share/games/tumblix/Res/{picture}"] = 0o644
    for size in IconSizes:
        files[f"share/icons/hicolor/{size}x{size}/apps/tumblix.png"] = 0o644
    return files


def FilesUnder(root):
    found = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            found[os.path.relpath(path, root)] = stat.S_IMODE(os.lstat(path).st_mode)
    return found


def PngSize(path):
    data = ReadBytes(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{path} is not a PNG"
    return struct.unpack(">II", data[16:24])


class TreeChecks:
    """Checks shared by the installed tree and the unpacked package."""

    def CheckTree(self, prefix, launcherDir):
        self.assertEqual(FilesUnder(prefix), ExpectedFiles(launcherDir))
        for picture in Pictures:
            self.assertEqual(ReadBytes(os.path.join(prefix, "share/games/tumblix/Res", picture)),
                             ReadBytes(SourcePath("Res", picture)), picture)
        for size in IconSizes:
            icon = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/tumblix.png")
            self.assertEqual(PngSize(icon), (size, size), icon)
        with gzip.open(os.path.join(prefix, "share/man/man6/tumblix.6.gz")) as man:
            self.assertEqual(man.read(), ReadBytes(SourcePath("data", "tumblix.6")))
        for installed, source in (("share/applications/tumblix.desktop", "tumblix.desktop"),
                                  (f"share/metainfo/{AppId}.metainfo.xml",
                                   f"{AppId}.metainfo.xml")):
            self.assertEqual(ReadBytes(os.path.join(prefix, installed)),
                             ReadBytes(SourcePath("data", source)), installed)
        copyright = ReadBytes(os.path.join(prefix, "share/doc/tumblix/copyright")).decode()
        self.assertIn("License: MIT", copyright)
        self.assertIn(" THE SOFTWARE IS PROVIDED \"AS IS\"", copyright)


class DataFilesTest(unittest.TestCase):
    def test_desktop_entry_is_valid(self):
        entry = SourcePath("data", "tumblix.desktop")
        result = Run(["desktop-file-validate", entry])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        with open(entry) as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(fields["Categories"], "Game;LogicGame;")
        self.assertEqual(fields["Exec"], "tumblix")
        self.assertEqual(fields["Icon"], "tumblix")

    def test_metainfo_is_valid_without_warnings(self):
        metainfo = SourcePath("data", f"{AppId}.metainfo.xml")
        result = Run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, output)
        # Pedantic notes (P:) may stay; nothing of warning level or above.
        self.assertFalse(re.search(r"^[WE]:", output, re.M), output)
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.findtext("id"), AppId)
        self.assertEqual(component.findtext("launchable"), "tumblix.desktop")
        self.assertTrue(os.path.exists(SourcePath("data", "tumblix.desktop")))
        self.assertEqual(component.find("content_rating").get("type"), "oars-1.1")
        release = component.find("releases/release")
        self.assertEqual((release.get("version"), release.get("date")),
                         (ProjectVersion(), "2026-12-18"))

    def test_man_page_renders_without_warnings(self):
        page = SourcePath("data", "tumblix.6")
        result = Run(["man", "--warnings", "-l", page], env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        text = re.sub(r".\x08", "", result.stdout)
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS"):
            self.assertRegex(text, rf"(?m)^{heading}$")
        for word in ("anticlockwise", "clockwise", "Reset", "New", "title bar", "close box",
                     "Esc", "Res/bg.bmp", "status 0", "status 1", "cannot open its window",
                     "X protocol error"):
            self.assertIn(word, re.sub(r"\s+", " ", text))
        self.assertIn(f"Tumblix {ProjectVersion()}", text)
        # The NAME line is what whatis and apropos index.
        whatis = Run(["lexgrog", page])
        self.assertIn('"tumblix - ', whatis.stdout, whatis.stdout + whatis.stderr)

    def test_changelog_names_this_version(self):
        result = Run(["dpkg-parsechangelog", "-l", SourcePath("data", "changelog"),
                      "-S", "Version"])
        self.assertEqual((result.returncode, result.stdout.strip()), (0, ProjectVersion()),
                         result.stderr)


FakeProgram = """#!/bin/sh
# Stands in for the game: reports where and how it was started.
printf '%s\\n' "$PWD" "$$" "$#" "$@" > "$TUMBLIX_TEST_REPORT"
exit 7
"""


class InstallTreeTest(unittest.TestCase, TreeChecks):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="tumblix-install-")
        # A space in the prefix proves the launcher quotes its paths.
        cls.prefix = os.path.join(cls.temp, "a prefix", "usr")
        result = Run(["cmake", "--install", xharness.build_dir, "--prefix", cls.prefix])
        assert result.returncode == 0, result.stdout + result.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, ignore_errors=True)

    def test_layout(self):
        self.CheckTree(self.prefix, "bin")

    def test_prefix_usr_puts_the_launcher_in_games(self):
        stage = os.path.join(self.temp, "stage")
        result = Run(["cmake", "--install", xharness.build_dir, "--prefix", "/usr"],
                     env=dict(os.environ, DESTDIR=stage))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.CheckTree(os.path.join(stage, "usr"), "games")

    def test_launcher_runs_the_program_in_the_data_directory(self):
        # A copy of the tree whose program reports instead of opening a window.
        tree = os.path.join(self.temp, "moved tree", "usr")
        shutil.copytree(self.prefix, tree, symlinks=True)
        program = os.path.join(tree, "libexec/tumblix/tumblix")
        with open(program, "w") as f:
            f.write(FakeProgram)
        dataDir = os.path.realpath(os.path.join(tree, "share/games/tumblix"))
        launcher = os.path.join(tree, "bin/tumblix")
        elsewhere = os.path.join(self.temp, "elsewhere")
        os.makedirs(os.path.join(elsewhere, "links"), exist_ok=True)
        os.makedirs(os.path.join(self.temp, "no tools"), exist_ok=True)
        decoy = os.path.join(self.temp, "decoy")
        os.makedirs(os.path.join(decoy, "usr", "bin"), exist_ok=True)
        link = os.path.join(elsewhere, "links", "tumblix")
        os.symlink(launcher, link)
        report = os.path.join(self.temp, "report")
        base = dict(os.environ, TUMBLIX_TEST_REPORT=report)
        cases = [
            ("absolute path", [launcher], elsewhere, base),
            ("relative path", [os.path.relpath(launcher, elsewhere)], elsewhere, base),
            ("found on PATH", ["tumblix"], elsewhere,
             dict(base, PATH=os.path.dirname(launcher) + os.pathsep + base["PATH"])),
            ("symbolic link", [link], "/", base),
            # Without readlink the launcher goes by its relative $0, and "usr/bin/.." would
            # lead into the decoy if it let cd search CDPATH.
            ("no readlink, CDPATH set", ["usr/bin/tumblix"], os.path.dirname(tree),
             dict(base, PATH=os.path.join(self.temp, "no tools"), CDPATH=decoy)),
        ]
        for name, command, cwd, env in cases:
            with self.subTest(name):
                if os.path.exists(report):
                    os.remove(report)
                process = subprocess.Popen(command + ["one arg", "*"], cwd=cwd, env=env,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    out, err = process.communicate(timeout=30)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.communicate()
                    self.fail("the launcher did not end")
                self.assertEqual(process.returncode, 7, err.decode())  # the status passes
                self.assertEqual(out + err, b"")
                with open(report) as f:
                    lines = f.read().split("\n")
                self.assertEqual(lines[0], dataDir)
                self.assertEqual(int(lines[1]), process.pid, "the launcher must exec")
                self.assertEqual(lines[2:5], ["2", "one arg", "*"])

    def test_launcher_without_data_reports_it(self):
        tree = os.path.join(self.temp, "broken", "usr")
        os.makedirs(os.path.join(tree, "bin"))
        shutil.copy2(os.path.join(self.prefix, "bin/tumblix"), os.path.join(tree, "bin"))
        result = Run([os.path.join(tree, "bin/tumblix")], cwd=self.temp)
        self.assertEqual(result.returncode, 1)
        self.assertIn("tumblix: cannot find the game's data in", result.stderr)
        self.assertIn(os.path.join(tree, "share/games/tumblix"), result.stderr)


class UninstallTest(unittest.TestCase):
    def test_uninstall_removes_the_files_and_the_folders_it_made(self):
        temp = tempfile.mkdtemp(prefix="tumblix-uninstall-")
        try:
            prefix = os.path.join(temp, "a prefix")
            # Folders that were there before, one of them empty: both stay.
            kept = [os.path.join(prefix, "share", "applications"), os.path.join(prefix, "bin")]
            for folder in kept:
                os.makedirs(folder)
            with open(os.path.join(kept[0], "other.desktop"), "w") as f:
                f.write("[Desktop Entry]\n")
            # Twice: the second install makes no folder, and the first one's are still removed.
            for _ in range(2):
                result = Run(["cmake", "--install", xharness.build_dir, "--prefix", prefix])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("bin/tumblix", FilesUnder(prefix))
            result = Run(["cmake", "--build", xharness.build_dir, "--target", "uninstall"])
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            left = sorted(os.path.relpath(os.path.join(d, n), temp)
                          for d, dirs, files in os.walk(temp) for n in dirs + files)
            self.assertEqual(left, ["a prefix", "a prefix/bin", "a prefix/share", "a prefix/share/applications",
                                    "a prefix/share/applications/other.desktop"])
        finally:
            shutil.rmtree(temp, ignore_errors=True)


def ExpectedBackgroundPixel(tile, x, y):
    """Window pixel (x, y) of the background: its tile pixel alpha-blitted over the clear."""
    r, g, b, a = tile[(y - TileOriginY) % 64][(x - TileOriginX) % 64]
    out = 0
    for shift, source in ((16, r), (8, g), (0, b)):
        d = (BackgroundColour >> shift) & 0xFF
        out |= (d + (source - d) * a // 256) << shift  # // floors, as the blit does
    return out


def Inside(box, x, y):
    return box[0] <= x <= box[2] and box[1] <= y <= box[3]


def BackgroundPixels():
    x0, y0, x1, y1 = VisibleBackground
    return [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
            if not Inside(BoardArea, x, y) and not Inside(ButtonBacking, x, y)]


def ReadTile(path):
    """The 64 x 64 tile as rows of (r, g, b, a), decoded by ImageMagick."""
    raw = Run(["convert", path, "-depth", "8", "rgba:-"], text=False).stdout
    assert len(raw) == 64 * 64 * 4, f"{path} did not decode to 64 x 64 pixels"
    return [[tuple(raw[(y * 64 + x) * 4:(y * 64 + x) * 4 + 4]) for x in range(64)]
            for y in range(64)]


class DebianPackageTest(unittest.TestCase, TreeChecks):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="tumblix-deb-")
        result = Run(["cpack", "-G", "DEB", "--config",
                      os.path.join(xharness.build_dir, "CPackConfig.cmake"),
                      "-B", os.path.join(cls.temp, "out")], timeout=300)
        assert result.returncode == 0, result.stdout + result.stderr
        arch = Run(["dpkg", "--print-architecture"]).stdout.strip()
        cls.deb = os.path.join(cls.temp, "out", f"tumblix_{ProjectVersion()}_{arch}.deb")
        assert os.path.exists(cls.deb), f"cpack made no {cls.deb}:\n{result.stdout}"
        cls.root = os.path.join(cls.temp, "root")
        result = Run(["dpkg-deb", "-x", cls.deb, cls.root])
        assert result.returncode == 0, result.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, ignore_errors=True)

    def Field(self, name):
        return Run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.Field("Package"), "tumblix")
        self.assertEqual(self.Field("Version"), ProjectVersion())
        self.assertEqual(self.Field("Section"), "games")
        self.assertRegex(self.Field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>\s]+>$")
        self.assertTrue(self.Field("Description").startswith("puzzle game"))
        depends = [d.strip().split()[0] for d in self.Field("Depends").split(",")]
        self.assertIn("libsdl2-2.0-0", depends)

    def test_contents(self):
        self.CheckTree(os.path.join(self.root, "usr"), "games")
        self.assertEqual(sorted(os.listdir(self.root)), ["usr"])
        result = Run(["appstreamcli", "validate-tree", "--no-net", self.root])
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, output)
        self.assertFalse(re.search(r"^[WE]:", output, re.M), output)

    def test_lintian_finds_nothing(self):
        result = Run(["lintian", "--fail-on", "error,warning", self.deb], timeout=300)
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, output)
        self.assertFalse(re.search(r"^[EW]:", output, re.M), output)

    def test_no_web_address_but_the_copyright_format(self):
        # An address in an installed file must be real: the one the copyright file's
        # format requires is the only one.
        allowed = {"https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"}
        for path in FilesUnder(self.root):
            data = ReadBytes(os.path.join(self.root, path))
            if path.endswith(".gz"):
                data = gzip.decompress(data)
            found = set(re.findall(rb"(?:https?|ftp)://[^\s<>\"']+", data))
            self.assertEqual({a.decode() for a in found} - allowed, set(), path)

    def test_launcher_starts_the_game_with_its_pictures(self):
        cwd = os.path.join(self.temp, "somewhere")
        os.makedirs(cwd)
        PlayAndCheckBackground([os.path.join(self.root, "usr/games/tumblix")], cwd,
                               os.path.join(self.root, "usr/share/games/tumblix/Res/bg.bmp"))


def PlayAndCheckBackground(command, cwd, tilePath):
    """Starts the game by `command` in `cwd` (which must hold no Res/) in a private X server,
    waits past the intro until the background shows the tile of `tilePath`, then holds Esc
    and expects exit status 0. Raises AssertionError on any failure."""
    tile = ReadTile(tilePath)
    pixels = BackgroundPixels()
    expected = {(x, y): ExpectedBackgroundPixel(tile, x, y) for x, y in pixels}
    magenta = [[(0xFF, 0x00, 0xFF, 0xFF)] * 64] * 64
    assert expected != {(x, y): ExpectedBackgroundPixel(magenta, x, y) for x, y in pixels}, \
        "the tile itself is the missing-picture magenta"
    assert not os.path.exists(os.path.join(cwd, "Res")), f"{cwd} holds a Res/"
    server = XServer().start()
    game = None
    try:
        # The pointer waits outside the window, so no block lights up.
        server.mousemove(5, 5)
        game = Program(server, command, cwd=cwd)
        window = server.find_window(game.pid)
        info = server.window_info(window)
        assert (info["width"], info["height"]) == (WindowWidth, WindowHeight), \
            f"window {info['width']} x {info['height']}"
        left, top = info["x"] + info["border"], info["y"] + info["border"]
        # The intro blends in for about two seconds before the first frame of play.
        server.wait_for_pixels({(left + x, top + y): rgb for (x, y), rgb in expected.items()})
        server.mousemove(left + WindowWidth // 2, top + WindowHeight - 2)
        server.xdotool("keydown", "Escape", "sleep", 0.1, "keyup", "Escape")
        status = game.wait_exit()
        assert status == 0, f"the game ended with status {status}; stderr: {game.stderr()[-2000:]}"
        game.assert_clean_stderr()
    finally:
        if game is not None:
            game.stop()
        server.stop()


if __name__ == "__main__":
    xharness.main(__doc__.split("\n")[0])
