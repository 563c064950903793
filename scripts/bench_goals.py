#!/usr/bin/env python3
"""Checks the speed goals against Google Benchmark JSON results (scripts/bench runs it).

Prints one line per goal: "<goal> <measured> <target> met|missed"; exits 1 when a goal is
missed. Each benchmark counts with the fastest of its repetitions (cpu_time), which is the
figure least disturbed by other work on the machine.

To add goals, add a function that takes the results (name -> nanoseconds) and yields
(goal, measured, target, met) tuples, and list it in CHECKS.
"""
import json
import re
import sys

# Ratio goals: a benchmark "BM_X" or "BM_X/args" is compared with its baseline "BM_X_Baseline"
# (or "BM_X_Baseline/args"). The first pattern that matches the benchmark's name gives its
# highest allowed ratio; a pair that matches no pattern has no ratio goal and is not checked.
RATIO_TARGETS = [
    (r"^BM_MatchKey/", 1.5),
    (r"^BM_MatchInfo$", 1.5),
    (r"^BM_MatchInfoRecord$", 1.5),
    (r"^BM_MergeKey$", 1.5),
    (r"^BM_Rekey$", 1.5),
]
BASELINE = "_Baseline"


def baseline_name(name):
    function, sep, args = name.partition("/")
    return function + BASELINE + sep + args


def ratio_goals(times):
    for name in sorted(times):
        if BASELINE in name:
            continue
        base = baseline_name(name)
        if base not in times:
            continue
        target = next((t for p, t in RATIO_TARGETS if re.search(p, name)), None)
        if target is None:
            continue
        ratio = times[name] / times[base]
        yield name, "%.2f" % ratio, "%.2f" % target, ratio <= target


CHECKS = [ratio_goals]


def load(paths):
    """Fastest cpu_time in nanoseconds of every benchmark, over its repetitions."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    times = {}
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") != "iteration":
                    continue
                name = b.get("run_name", b["name"])
                t = b["cpu_time"] * scale[b.get("time_unit", "ns")]
                times[name] = min(t, times.get(name, t))
    return times


def main(paths):
    if not paths:
        print("usage: bench_goals.py RESULT.json...", file=sys.stderr)
        return 2
    times = load(paths)
    missed = 0
    for check in CHECKS:
        for goal, measured, target, met in check(times):
            print(goal, measured, target, "met" if met else "missed")
            missed += not met
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
