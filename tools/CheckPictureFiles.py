#!/usr/bin/env python3
"""Checks the picture generator's files with readers of its own: BMP headers and rows as a
strict reader sees them, the emblem's mask rule, the tile's seams, PNG chunks and pixels
through Python's zlib, and the generator's command line.

    CheckPictureFiles.py --generator EXE
"""
import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ARGS = None
MASK = (0xFF, 0x00, 0xFF)
PICTURES = {"bg.bmp": (64, 64), "emblem.bmp": (230, 257), "Victory.bmp": (199, 199)}
ICON_SIZES = (48, 64, 128, 256)


def read_bmp(path):
    """Rows top first of (r, g, b), accepting only 24-bit uncompressed bottom-up files."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise AssertionError(f"{path}: no BM signature")
    file_size, reserved, offset = struct.unpack_from("<III", data, 2)
    info_size, width, height, planes, bits, compression, image_size = struct.unpack_from("<IiiHHII", data, 14)
    row_bytes = (width * 3 + 3) // 4 * 4
    checks = {
        "file size field": (file_size, len(data)),
        "reserved words": (reserved, 0),
        "pixel offset": (offset, 54),
        "info header size": (info_size, 40),
        "planes": (planes, 1),
        "bits per pixel": (bits, 24),
        "compression": (compression, 0),
        "image size field": (image_size, row_bytes * abs(height)),
        "data length": (len(data), 54 + row_bytes * abs(height)),
    }
    for name, (actual, expected) in checks.items():
        if actual != expected:
            raise AssertionError(f"{path}: {name} is {actual}, expected {expected}")
    if height <= 0:
        raise AssertionError(f"{path}: height {height}, expected a bottom-up file")
    rows = []
    for stored in range(height):
        start = offset + stored * row_bytes
        raw = data[start:start + row_bytes]
        if any(raw[width * 3:]):
            raise AssertionError(f"{path}: row padding is not zero")
        rows.append([(raw[3 * x + 2], raw[3 * x + 1], raw[3 * x]) for x in range(width)])
    rows.reverse()
    return width, height, rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Width, height and rows of RGBA bytes, checking every chunk's CRC."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path}: no PNG signature")
    pos = 8
    chunks = []
    while pos < len(data):
        (length,) = struct.unpack_from(">I", data, pos)
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack_from(">I", data, pos + 8 + length)
        if zlib.crc32(kind + body) != crc:
            raise AssertionError(f"{path}: bad CRC in chunk {kind!r}")
        chunks.append((kind, body))
        pos += 12 + length
    kinds = [kind for kind, _ in chunks]
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or b"IDAT" not in kinds:
        raise AssertionError(f"{path}: chunks {kinds}")
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, compression, filtering, interlace) != (8, 6, 0, 0, 0):
        raise AssertionError(f"{path}: not 8-bit RGBA without interlace")
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * 4
    if len(raw) != (stride + 1) * height:
        raise AssertionError(f"{path}: {len(raw)} bytes of image data")
    rows = []
    previous = bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            predicted = [0, left, up, (left + up) // 2, paeth(left, up, up_left)][kind]
            line[i] = (line[i] + predicted) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def run_generator(*args):
    return subprocess.run([ARGS.generator, *args], capture_output=True, text=True)


class GeneratedFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.res = os.path.join(cls.scratch.name, "Res")
        cls.icons = os.path.join(cls.scratch.name, "icons")
        result = run_generator(cls.res, cls.icons)
        assert result.returncode == 0, result.stderr
        cls.bmp = {name: read_bmp(os.path.join(cls.res, name)) for name in PICTURES}

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_pictures_have_the_game_sizes(self):
        for name, size in PICTURES.items():
            width, height, _ = self.bmp[name]
            self.assertEqual((width, height), size, name)

    def test_a_second_run_writes_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as again:
            result = run_generator(os.path.join(again, "Res"), os.path.join(again, "icons"))
            self.assertEqual(result.returncode, 0, result.stderr)
            for root, _, files in os.walk(self.scratch.name):
                for name in files:
                    first = os.path.join(root, name)
                    second = os.path.join(again, os.path.relpath(first, self.scratch.name))
                    with open(first, "rb") as a, open(second, "rb") as b:
                        self.assertEqual(a.read(), b.read(), name)

    def test_emblem_is_exact_mask_or_clearly_not_magenta(self):
        # The blend skips only exact mask pixels; a near-magenta one would show as a pink fringe.
        _, _, rows = self.bmp["emblem.bmp"]
        near = [(x, y, p) for y, row in enumerate(rows) for x, p in enumerate(row)
                if p != MASK and math.dist(p, MASK) < 120]
        self.assertEqual(near[:5], [], f"{len(near)} pixels close to the mask colour")
        flat = [p for row in rows for p in row]
        masked = flat.count(MASK)
        self.assertGreater(masked, len(flat) // 5, "the emblem should have transparent parts")
        self.assertGreater(len(flat) - masked, len(flat) // 5, "the emblem should have a picture")

    def test_emblem_is_not_cut_at_its_edges(self):
        _, _, rows = self.bmp["emblem.bmp"]
        edge = rows[0] + rows[-1] + [row[0] for row in rows] + [row[-1] for row in rows]
        self.assertEqual(set(edge), {MASK})

    def test_victory_has_no_mask_pixels(self):
        # It is alpha-blitted opaque; any mask colour in it would be a hole in the art.
        _, _, rows = self.bmp["Victory.bmp"]
        self.assertNotIn(MASK, {p for row in rows for p in row})

    def test_tile_joins_itself_like_any_inner_line(self):
        _, _, rows = self.bmp["bg.bmp"]

        def step(a, b):
            return sum(abs(u - v) for p, q in zip(a, b) for u, v in zip(p, q)) / len(a)

        columns = [[row[x] for row in rows] for x in range(64)]
        for name, lines in (("rows", rows), ("columns", columns)):
            inner = [step(lines[i], lines[i + 1]) for i in range(63)]
            seam = step(lines[63], lines[0])
            self.assertLessEqual(seam, max(inner), f"seam between the last and first {name}")

    def test_icons_are_rgba_pngs_with_a_transparent_ground(self):
        for size in ICON_SIZES:
            path = os.path.join(self.icons, "hicolor", f"{size}x{size}", "apps", "tumblix.png")
            width, height, rows = read_png(path)
            self.assertEqual((width, height), (size, size), path)
            corners = [rows[0][3], rows[0][-1], rows[-1][3], rows[-1][-1]]
            self.assertEqual(corners, [0, 0, 0, 0], f"{path}: corners not transparent")
            alphas = [row[i] for row in rows for i in range(3, len(row), 4)]
            self.assertGreater(alphas.count(255), len(alphas) // 4, f"{path}: too little is opaque")
            self.assertTrue(any(0 < a < 255 for a in alphas), f"{path}: edges not smoothed")


class CommandLine(unittest.TestCase):
    def test_wrong_argument_count_shows_usage(self):
        for args in ([], ["only-one"], ["a", "b", "c"], ["", "icons"]):
            with self.subTest(args=args):
                result = run_generator(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage", result.stderr)

    def test_unwritable_folder_fails_and_leaves_no_part_files(self):
        with tempfile.TemporaryDirectory() as scratch:
            blocker = os.path.join(scratch, "file")
            open(blocker, "w").close()
            result = run_generator(os.path.join(blocker, "Res"), os.path.join(scratch, "icons"))
            self.assertEqual(result.returncode, 1)
            self.assertIn(blocker, result.stderr)
            leftovers = [n for _, _, files in os.walk(scratch) for n in files if n.endswith(".part")]
            self.assertEqual(leftovers, [])

    def test_existing_files_are_replaced_whole(self):
        with tempfile.TemporaryDirectory() as scratch:
            res = os.path.join(scratch, "Res")
            os.makedirs(res)
            with open(os.path.join(res, "bg.bmp"), "wb") as f:
                f.write(b"old" * 100000)
            result = run_generator(res, os.path.join(scratch, "icons"))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(read_bmp(os.path.join(res, "bg.bmp"))[:2], (64, 64))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--generator", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
