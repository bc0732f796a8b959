#!/usr/bin/env python3
"""Prints how the benchmark's ratios move when only the placement of the code changes.

Usage: placement.py LABEL=RESULTS.json [LABEL=RESULTS.json ...]

Each RESULTS.json is Google Benchmark's output for one placement of the same build (see
scripts/bench-placement.sh). For each earlier commit timed beside the current conversions, and
for each conversion and input, the line gives the current time over the commit's in every
placement (the best of the repetitions of each, or the median when the best was not reported),
then the least and the most of them. Each conversion ends with its highest ratio in every
placement: a target on that ratio is decided by the code only when it holds in all of them.
"""
import json
import sys


def times(path):
    """{(conversion, commit or '', input): seconds} from one results file."""
    with open(path, encoding="utf-8") as f:
        benchmarks = json.load(f)["benchmarks"]
    names = {b.get("aggregate_name") for b in benchmarks}
    pick = "min" if "min" in names else "median" if "median" in names else None
    out = {}
    for b in benchmarks:
        if b.get("aggregate_name") != pick:
            continue
        name, kind, _size = b["run_name"].split("/")
        conversion, _, commit = name.partition("@")
        out[(conversion, commit, kind)] = b["real_time"]
    return out


def main(args):
    if not args or any("=" not in a for a in args):
        sys.exit(__doc__.strip().splitlines()[2])
    labels = [a.split("=", 1)[0] for a in args]
    runs = [times(a.split("=", 1)[1]) for a in args]
    keys = set(runs[0])
    for run in runs[1:]:
        keys &= set(run)
    conversions = sorted({c for c, commit, _ in keys if commit == ""})
    commits = sorted({commit for _, commit, _ in keys if commit})
    width = max(len(label) for label in labels)
    for commit in commits:
        print(f"## current time ÷ {commit}'s, in each placement (AHEAD:BETWEEN bytes)")
        print("conversion     input            " + " ".join(f"{l:>{width}}" for l in labels) + "   least  most")
        for conversion in conversions:
            kinds = sorted(k for c, m, k in keys if c == conversion and m == commit and (c, "", k) in keys)
            highest = [0.0] * len(runs)
            for kind in kinds:
                ratios = [run[(conversion, "", kind)] / run[(conversion, commit, kind)] for run in runs]
                highest = [max(h, r) for h, r in zip(highest, ratios)]
                cells = " ".join(f"{r:>{width}.2f}" for r in ratios)
                print(f"{conversion:<14} {kind:<16} {cells}   {min(ratios):5.2f} {max(ratios):5.2f}")
            if kinds:
                cells = " ".join(f"{h:>{width}.2f}" for h in highest)
                print(f"{conversion:<14} {'(highest)':<16} {cells}   {min(highest):5.2f} {max(highest):5.2f}")
        print()


if __name__ == "__main__":
    main(sys.argv[1:])
