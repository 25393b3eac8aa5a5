#!/usr/bin/env python3
"""Prints the benchmark medians and the ratios a reader wants: own / anchor.

Benchmarks are named BM_<Group>_<Variant>. In each group the variant "Own" (or names
starting with "Own") is ours; every other variant is an anchor: a floor or a peer library.
"""
import json
import sys


def main(path):
    with open(path) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].split("/")[0]
        medians[name] = b["real_time"] if b["time_unit"] == "ns" else b["real_time"] * {"us": 1e3, "ms": 1e6}[b["time_unit"]]
    groups = {}
    for name, t in medians.items():
        parts = name.split("_", 2)
        if len(parts) < 3:
            continue
        groups.setdefault(parts[1], {})[parts[2]] = t
    print(f"{'benchmark':44} {'median':>12}   ratios (own / anchor)")
    for group, variants in sorted(groups.items()):
        owns = {v: t for v, t in variants.items() if v.startswith("Own")}
        anchors = {v: t for v, t in variants.items() if not v.startswith("Own")}
        for v, t in sorted(variants.items()):
            line = f"{group + '/' + v:44} {t / 1000:10.2f} us"
            if v in owns and anchors:
                line += "   " + ", ".join(f"{t / a:.2f}x {n}" for n, a in sorted(anchors.items()))
            print(line)


if __name__ == "__main__":
    main(sys.argv[1])
