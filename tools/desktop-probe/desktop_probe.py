#!/usr/bin/env python3
"""Run: python3 tools/desktop-probe/desktop_probe.py [weston mutter sway kwin_wayland openbox X ...]

Finds out by experiment, with a plain window of its own (xclient.py), how each desktop
treats a program that moves its own window: what the server reports after XMoveWindow,
whether and how a move handed to the window manager (_NET_WM_MOVERESIZE) follows the
pointer, what the server calls its outputs and input devices, and its resource
database. Prints what it saw as JSON; it checks nothing and no test runs it. The
desktops are started as the desktop tests start them (tests/e2e/desktops.py); with no
names it tries them all.
"""

import itertools
import json
import os
import sys
import threading
import time

sys.dont_write_bytecode = True
# The X client, the desktops and the screen grabber from the end-to-end tests.
_here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(_here, "..", "..", "tests", "e2e")]
import desktops  # noqa: E402
import xclient  # noqa: E402
from xgrab import Grabber  # noqa: E402

SIZE = (240, 290)


def find_colour(desktop, colour, width=SIZE[0]):
    """The outer position of the first run of `width` pixels of `colour`, or None."""
    with Grabber(desktop.outer.display) as grabber:
        shot = grabber.grab(0, 0, desktops.OUTER_WIDTH, desktops.OUTER_HEIGHT)
    run = [colour] * width
    for y in range(shot.height):
        row = shot.pixels[y * shot.width:(y + 1) * shot.width]
        for x in range(shot.width - width + 1):
            if row[x] == colour and row[x:x + width] == run:
                return x, y
    return None


_colours = itertools.cycle([0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x800000, 0x008000])


def shown(desktop, window, colour, timeout=5.0):
    """Maps the window and waits until the outer screen shows it, still, where the
    client's own view puts it (a compositor may animate a window opening)."""
    window.map()
    deadline = time.monotonic() + timeout
    seen = None
    while time.monotonic() < deadline:
        window.pump(0.1)
        where = find_colour(desktop, colour)
        if where and where == seen and where == desktop.to_outer(*window.c.root_position(window.id)):
            return where
        seen = where
    return seen


def report(window, what):
    c = window.c
    return {"what": what, "t": window.now(), "XGetGeometry": c.geometry(window.id),
            "XTranslateCoordinates": c.root_position(window.id), "parent_is_root": c.parent(window.id) == c.root}


def probe_move(desktop, c):
    """XMoveWindow of a mapped toplevel, and what is reported over the next second."""
    colour = next(_colours)
    window = xclient.Toplevel(c, *SIZE, colour)
    outer = shown(desktop, window, colour)
    out = {"after map": report(window, "after map"), "outer": outer, "map events": window.events[:]}
    x, y = c.root_position(window.id)
    target = (x + 100, y + 50)
    out["requested"] = target
    window.events.clear()
    start = time.monotonic()
    window.move(*target)
    window.t0 = start
    samples = []
    for at in (0.0, 0.005, 0.02, 0.05, 0.1, 0.3, 1.0):
        window.pump(max(start + at - time.monotonic(), 0))
        samples.append(report(window, f"{at} s after XMoveWindow"))
    out["samples"] = samples
    out["events after move"] = window.events[:]
    out["outer after move"] = find_colour(desktop, colour)
    window.destroy()
    return out


def probe_moveresize(desktop, c, ungrab, button_field, source=xclient.SOURCE_APPLICATION):
    """A press held on the window, handed to the window manager as a move; the outer
    pointer then moves by (+120, +60) in 12 steps and is released."""
    colour = next(_colours)
    window = xclient.Toplevel(c, *SIZE, colour)
    before_outer = shown(desktop, window, colour)
    before = c.root_position(window.id)
    if before_outer is None:
        window.destroy()
        return {"error": "window not seen in the outer screen"}
    px, py = before_outer[0] + 60, before_outer[1] + 10
    outer = desktop.outer
    outer.xdotool("mousemove", px - 1, py, "sleep", 0.2, "mousemove", px, py, "sleep", 0.2)
    window.pump(0.3)
    window.events.clear()
    window.t0 = time.monotonic()
    sent = {}

    def on_event(record):
        t, name, fields = record
        if name == "ButtonPress" and not sent:
            if ungrab:
                c.ungrab_pointer(fields["time"])
            c.send_to_root(window.id, "_NET_WM_MOVERESIZE", fields["x_root"], fields["y_root"],
                           xclient.MOVERESIZE_MOVE, fields["button"] if button_field else 0, source)
            sent["at"] = window.now()

    chain = ["mousedown", 1, "sleep", 0.3]
    for k in range(1, 13):
        chain += ["mousemove", px + 10 * k, py + 5 * k, "sleep", 0.05]
    # After the release, a move over the window: does the program see the button up?
    end_x, end_y = px + 120, py + 60
    chain += ["sleep", 0.3, "mouseup", 1, "sleep", 0.5, "mousemove", end_x + 3, end_y + 3, "sleep", 0.3]
    driver = threading.Thread(target=outer.xdotool, args=chain, kwargs={"timeout": 20})
    driver.start()
    while driver.is_alive():
        window.pump(0.1, on_event=on_event)
    window.pump(0.5, on_event=on_event)
    after = c.root_position(window.id)
    after_outer = find_colour(desktop, colour)
    events = window.events[:]
    window.destroy()
    names = {}
    for _, name, _ in events:
        names[name] = names.get(name, 0) + 1
    return {"ungrab": ungrab, "button field": button_field, "source": source, "sent at": sent.get("at"),
            "client before": before, "client after": after, "outer before": before_outer, "outer after": after_outer,
            "pointer moved": (120, 60), "event counts": names,
            "events (first 12, last 8)": events[:12] + [("...",)] + events[-8:]}


def probe_names(c):
    return {"vendor": c.vendor(), "XWAYLAND extension": c.has_extension("XWAYLAND"),
            "RandR outputs": c.output_names(), "XInput devices": c.input_device_names(),
            "RESOURCE_MANAGER": c.resources(),
            "_NET_SUPPORTING_WM_CHECK": c.property(c.root, "_NET_SUPPORTING_WM_CHECK") is not None,
            "_MOTIF_WM_HINTS atom exists": bool(c.existing_atom("_MOTIF_WM_HINTS"))}


def main(names):
    kinds = {d.name: d for d in desktops.COMPOSITORS + [desktops.Openbox, desktops.PlainX]}
    for name in names:
        desktop = kinds[name]()
        try:
            started = time.monotonic()
            desktop.start()
            result = {"desktop": name, "start seconds": round(time.monotonic() - started, 2),
                      "display": desktop.inner.display, "origin": desktop.origin}
            if getattr(desktop.inner, "xauthority", None):
                os.environ["XAUTHORITY"] = desktop.inner.xauthority
            with xclient.Connection(desktop.inner.display) as c:
                result["names"] = probe_names(c)
                result["move"] = probe_move(desktop, c)
                result["moveresize"] = [probe_moveresize(desktop, c, ungrab, field)
                                        for ungrab, field in ((True, True), (False, True), (True, False))]
            print(json.dumps(result, indent=1, default=str), flush=True)
        except desktops.Unavailable as reason:
            print(f"{name}: unavailable: {reason}", flush=True)
        finally:
            desktop.stop()
            os.environ.pop("XAUTHORITY", None)


if __name__ == "__main__":
    main(sys.argv[1:] or ["weston", "sway", "mutter", "kwin_wayland", "openbox", "X"])
