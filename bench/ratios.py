#!/usr/bin/env python3
"""Reads Google Benchmark JSON files and prints every benchmark as a ratio to its group's baseline.

Benchmarks are named Group_Variant (or Group_Variant/args); Group_Baseline is the reference of its
group. Ratios use the median when repetitions were run, else the single figure (real time). A
benchmark that measures its own ratio (a "Ratio" counter, as the interleaved ones do) prints that.
"""
import json
import re
import sys
from collections import defaultdict


def figures(paths):
    rows = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            name = b.get("run_name", b["name"])
            kind = b.get("aggregate_name")
            if kind and kind != "median":
                continue
            if not kind and name in rows and rows[name][1]:
                continue
            rows[name] = (b["real_time"], bool(kind), b.get("time_unit", "ns"), b)
    return rows


def main(paths):
    rows = figures(paths)
    groups = defaultdict(dict)
    for name, row in rows.items():
        m = re.match(r"([^_/]+)_([^/]+)(/.*)?$", name)
        if not m:
            continue
        groups[(m.group(1), m.group(3) or "")][m.group(2)] = row
    for (group, args), variants in sorted(groups.items()):
        base = variants.get("Baseline")
        for variant, (t, _, unit, b) in sorted(variants.items()):
            extra = ""
            if "bytes_per_second" in b:
                extra = f"  {b['bytes_per_second'] / 1e9:.2f} GB/s"
            if "Ratio" in b:
                ratio = f"{b['Ratio']:.3f}x"
            else:
                ratio = f"{t / base[0]:.3f}x" if base and variant != "Baseline" else "baseline"
            print(f"{group}{args:<12} {variant:<24} {t:12.1f} {unit:<3} {ratio}{extra}")


if __name__ == "__main__":
    main(sys.argv[1:])
