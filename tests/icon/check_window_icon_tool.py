#!/usr/bin/env python3
"""The window icon's build tool takes the icon files and refuses anything else with a
message naming the file, status 1 and no output left behind: a file that is no PNG, one
cut short, one with a damaged check value, one that is not 8-bit RGBA, one whose pixel
data is short, one with a palette (a critical chunk the form has not), one larger than an
icon.
Usage: check_window_icon_tool.py TOOL ICON.png WORK_DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import zlib


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def main():
    tool, icon, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    out = os.path.join(work, "WindowIcon.cpp")
    with open(icon, "rb") as f:
        good = f.read()
    signature = good[:8]
    # The header's body: width, height, depth, colour type, compression, filter, interlace.
    width, height = struct.unpack(">II", good[16:24])

    def png(depth=8, colour=6, size=(width, height), rows=None, extra=b""):
        wide, high = size
        header = chunk(b"IHDR", struct.pack(">IIBBBBB", wide, high, depth, colour, 0, 0, 0))
        data = zlib.compress(b"".join(b"\0" + bytes(4 * wide) for _ in range(high if rows is None else rows)))
        return signature + header + extra + chunk(b"IDAT", data) + chunk(b"IEND", b"")

    damaged = bytearray(good)
    damaged[28] ^= 0x01  # the header's interlace byte: its check value no longer matches
    cases = {"text": b"This is text", "cut short": good[:60], "damaged": bytes(damaged),
             "16-bit": png(depth=16), "grey": png(colour=0), "short data": png(rows=height - 1),
             "palette": png(extra=chunk(b"PLTE", bytes(3))), "too wide for an icon": png(size=(1025, 1))}
    failures = []
    done = subprocess.run([tool, out, icon], capture_output=True, text=True)
    if done.returncode != 0 or not os.path.exists(out):
        failures.append(f"the icon file was refused ({done.returncode}): {done.stderr.strip()}")
    for name, data in cases.items():
        if os.path.exists(out):
            os.remove(out)
        path = os.path.join(work, f"{name}.png")
        with open(path, "wb") as f:
            f.write(data)
        done = subprocess.run([tool, out, icon, path], capture_output=True, text=True)
        left = [p for p in (out, out + ".part") if os.path.exists(p)]
        if done.returncode != 1 or left or not done.stderr.startswith("MakeWindowIcon: " + path):
            failures.append(f"{name}: status {done.returncode}, left {left}, message {done.stderr.strip()!r}")
        else:
            print(f"{name}: {done.stderr.strip()}")
    shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED", failure)
    print(f"{len(cases) + 1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
