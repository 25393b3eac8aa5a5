#!/usr/bin/env python3
"""Prints what tumblix_bench measured: per group, each variant's median time per job and,
for our variants, the median over rounds of each round's own / anchor ratio, with the
spread of those ratios (first to third quartile). Then the targets, and the free-form
sections (the present tick's cost). Reports only: the exit status does not depend on
whether a target is met.

Variants have a role: "own" (our code), "floor" (the least the job could cost, such as a
memcpy) or "peer" (another library doing the same job). Every variant ran in turn in
each round on one pinned core, so the ratios of one round share the machine's state.
"""
import json
import statistics
import sys

# (group, own variant, anchor, the most own / anchor may be, how to say it)
TARGETS = [
    ("AlphaBlitMixed", "Own", "PixmanOver", 0.33, "alpha blit on the mixed tile at most 0.33x pixman OVER (16 alignments)"),
    ("AlphaBlitOpaque", "Own", "PixmanOver", 0.33, "alpha blit on the opaque tile at most 0.33x pixman OVER (16 alignments)"),
    ("AlphaBlitSprite", "Own", "PixmanOver", 0.45, "alpha blit on the sprite tile at most 0.45x pixman OVER (16 alignments)"),
    ("AlphaBlitMixed", "Own", "SdlBlitSurface", 1 / 8, "alpha blit on the mixed tile at least 8x faster than SDL_BlitSurface"),
    ("MainLoopPass", "OwnRepeating", "MemcpyFloor", 0.1, "a pass that repeats the last within 0.1x a memcpy of one page"),
    ("MainLoopPass", "OwnHighlightMoved", "MemcpyFloor", 2.0, "a pass that moves the highlight within 2x a memcpy of one page"),
    ("MainLoopPass", "OwnWholeRedraw", "MemcpyFloor", 6.0, "a whole redraw pass within 6x a memcpy of one page"),
]


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def ratios(own, anchor):
    return [o / a for o, a in zip(own["ns"], anchor["ns"]) if a > 0]


def show_time(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:9.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:9.2f} us"
    return f"{ns:9.1f} ns"


def main(path):
    with open(path) as f:
        data = json.load(f)
    groups = {g["name"]: g for g in data["groups"]}
    core = data.get("core", -1)
    rounds = max((len(v["ns"]) for g in data["groups"] for v in g["variants"]), default=0)
    pinned = f"pinned to core {core}" if core >= 0 else "not pinned"
    cpu = data.get("cpu", "unknown")
    kernels = data.get("kernels", "unknown")
    print(f"CPU: {cpu}")
    print(f"Kernels: {kernels}")
    print(f"Interleaved rounds: {rounds}, {pinned}. Times are the median per job over rounds;")
    print("ratios are the median over rounds of own / anchor in the same round (below 1: ours is faster),")
    print("with the first and third quartile of those per-round ratios in brackets.")
    for g in data["groups"]:
        print()
        print(f"{g['name']}: {g['job']}")
        anchors = [v for v in g["variants"] if v["role"] != "own"]
        for v in g["variants"]:
            line = f"  {v['name']:18} {v['role']:5} {show_time(statistics.median(v['ns']))}  {v['what']}"
            print(line)
        for v in g["variants"]:
            if v["role"] != "own" or not anchors:
                continue
            parts = []
            for a in anchors:
                r = ratios(v, a)
                lo, hi = quartiles(r)
                parts.append(f"{statistics.median(r):.3f}x {a['name']} [{lo:.3f}-{hi:.3f}]")
            print(f"    {v['name']:16} / " + ", ".join(parts))
        owns = [v for v in g["variants"] if v["role"] == "own"]
        if len(owns) > 1:
            first = owns[0]
            parts = []
            for v in owns[1:]:
                r = ratios(first, v)
                parts.append(f"{statistics.median(r):.3f}x {v['name']}")
            print(f"    {first['name']:16} / " + ", ".join(parts))

    print()
    print(f"Targets (own / anchor, median of per-round ratios; CPU: {cpu}; kernels: {kernels}):")
    for group, own, anchor, limit, text in TARGETS:
        g = groups.get(group)
        variants = {v["name"]: v for v in g["variants"]} if g else {}
        if own not in variants or anchor not in variants:
            print(f"  not measured: {text}")
            continue
        r = statistics.median(ratios(variants[own], variants[anchor]))
        verdict = "met" if r <= limit else "NOT met"
        speed = f"{1 / r:.2f}x faster" if r < 1 else f"{r:.2f}x the anchor's time"
        print(f"  {verdict:7} {text}: {group} {own} / {anchor} = {r:.3f} (target <= {limit:.3f}; {speed})")

    for s in data.get("sections", []):
        print()
        print(f"{s['name']}: {s['about']}")
        for row in s["rows"]:
            first = True
            for key, value in row.items():
                print(f"  {key}: {value}" if first else f"      {key}: {value}")
                first = False


if __name__ == "__main__":
    main(sys.argv[1])
