#!/usr/bin/env python3
"""Regression check of the benchmarks against the figures committed in bench/baseline.json.

  bench_regression.py BASELINE RESULT.json...           compare; exit 1 on a regression
  bench_regression.py --update BASELINE RESULT.json...  write the figures of this run

Absolute times move with the machine and with whatever else runs on it, so every figure is a
ratio to a baseline measured in the same run, by the same program, under the same load: a
benchmark "BM_X" (or "BM_X/args") against its floor "BM_X_Baseline" (or "BM_X_Baseline/args"),
or against the reference listed in REFERENCES; benchmarks that measure their own floor report
it as a counter (COUNTER_FIGURES). A figure fails only when it is more than TOLERANCE times the
committed one, which is beyond the noise of the fastest of several repetitions (figures of
several threads: THREADED_TOLERANCE). A faster figure
is reported, never failed: commit a new baseline (scripts/bench --update-baseline) to keep it.

Figures are only comparable on the machine class they were taken on (CPU model and count);
on another one nothing is compared and the check says so.

Prints one line per figure: "<benchmark> <ratio> <committed> ok|slower|faster|new".
"""
import json
import re
import sys

from bench_goals import BASELINE, RUNS, baseline_name, load, median_counter

TOLERANCE = 1.25
# Several threads on a shared machine: two runs ten minutes apart gave 0.27 and 0.39 for the
# 8-thread lookups against their 8-thread floor. What this still catches is the regression
# that matters there, a lock that serialises the threads (about T times slower).
THREADED_TOLERANCE = 2.0


def tolerance(name):
    threads = re.search(r"/threads:(\d+)", name)
    return THREADED_TOLERANCE if threads and int(threads.group(1)) > 1 else TOLERANCE

# Benchmarks without a floor of their own, and the in-run benchmark they are measured against.
REFERENCES = [
    (r"^BM_GetPropByDbName(/.*)?$", r"BM_GetProp_Baseline\1"),
    (r"^BM_CheckWithStartUpTraces(/.*)?$", r"BM_Check_Baseline\1"),
]

# Benchmarks that measure their own floor during the call: the figure is the call's time over
# the floor's, from the share of the call spent outside it (median over the repetitions), or a
# ratio the benchmark reports itself.
def over_floor(outside_share):
    return 1.0 / (1.0 - outside_share) if outside_share < 1.0 else None


COUNTER_FIGURES = [
    ("BM_UpdateTable", "outside_sqlite_share", over_floor),
    ("BM_UpdateTablePostgres/real_time", "outside_postgres_share", over_floor),
    ("BM_BuildMemory/iterations:1", "peak_ratio", lambda ratio: ratio),
]


def reference_of(name, times):
    for pattern, replacement in REFERENCES:
        if re.search(pattern, name):
            return re.sub(pattern, replacement, name)
    partner = baseline_name(name)
    return partner if partner in times else None


def fastest_times():
    """Fastest time of every benchmark over its repetitions: wall-clock time for those that
    ask for it or time themselves (their work is on other threads, in a server or in another
    process), else CPU time."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    times = {}
    for name, runs in RUNS.items():
        wall = "/real_time" in name or "/manual_time" in name
        key = "real_time" if wall else "cpu_time"
        measured = [r[key] * scale[r.get("time_unit", "ns")] for r in runs
                    if not r.get("error_occurred")]
        if measured:
            times[name] = min(measured)
    return times


def figures(times):
    """Benchmark name -> its ratio to its in-run baseline, for every benchmark that has one."""
    result = {}
    counter_names = {name for name, _, _ in COUNTER_FIGURES}
    for name in sorted(times):
        if BASELINE in name or name in counter_names:
            continue
        ref = reference_of(name, times)
        if ref in times and times[ref] > 0:
            result[name] = times[name] / times[ref]
    for name, counter, figure in COUNTER_FIGURES:
        value = median_counter(name, counter)
        ratio = None if value is None else figure(value)
        if ratio is not None:
            result[name] = ratio
    return result


def machine_class():
    """CPU model and count: what decides whether figures are comparable."""
    model, count = "unknown", 0
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key.strip() == "model name":
                    model = value.strip()
                    count += 1
    except OSError:
        pass
    return {"cpu": model, "cpus": count}


def compare(committed, measured):
    """Yields (name, ratio, committed ratio or None, verdict); verdict 'slower' fails."""
    for name in sorted(measured):
        ratio = measured[name]
        before = committed.get(name)
        if before is None:
            yield name, ratio, None, "new"
        elif ratio > before * tolerance(name):
            yield name, ratio, before, "slower"
        elif ratio * tolerance(name) < before:
            yield name, ratio, before, "faster"
        else:
            yield name, ratio, before, "ok"


def read_baseline(path):
    try:
        with open(path) as f:
            return json.load(f)
    except FileNotFoundError:
        return None


def update(path, measured, machine):
    old = read_baseline(path)
    kept = {}
    if old is not None and old.get("machine") == machine:
        kept = old.get("figures", {})  # a filtered run keeps the figures it did not take
    kept.update({name: round(ratio, 4) for name, ratio in measured.items()})
    with open(path, "w") as f:
        json.dump({"machine": machine, "figures": kept}, f, indent=2, sort_keys=True)
        f.write("\n")
    print("regression: %d figures written to %s" % (len(measured), path))
    return 0


def check(path, measured, machine):
    baseline = read_baseline(path)
    if baseline is None:
        print("regression: no %s; nothing compared (scripts/bench --update-baseline writes it)"
              % path)
        return 0
    if baseline.get("machine") != machine:
        print("regression: %s was taken on %s, this is %s; nothing compared"
              % (path, json.dumps(baseline.get("machine")), json.dumps(machine)))
        return 0
    slower = 0
    for name, ratio, before, verdict in compare(baseline.get("figures", {}), measured):
        print(name, "%.3f" % ratio, "-" if before is None else "%.3f" % before, verdict)
        slower += verdict == "slower"
    print("regression: %d of %d figures more than %.0f%% (threaded: %.0f%%) above %s"
          % (slower, len(measured), (TOLERANCE - 1) * 100, (THREADED_TOLERANCE - 1) * 100, path))
    return 1 if slower else 0


def main(args):
    updating = bool(args) and args[0] == "--update"
    if updating:
        args = args[1:]
    if len(args) < 2:
        print("usage: bench_regression.py [--update] BASELINE RESULT.json...", file=sys.stderr)
        return 2
    load(args[1:])
    measured = figures(fastest_times())
    machine = machine_class()
    return update(args[0], measured, machine) if updating else check(args[0], measured, machine)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
