#!/usr/bin/env python3
"""Checks the speed goals against Google Benchmark JSON results (scripts/bench runs it).

Prints one line per goal: "<goal> <measured> <target> met|missed". A missed goal is reported,
not failed: docs/performance.md records which goals are missed and why, and a run that always fails
would hide a real slowdown; bench_regression.py fails on slowdowns. Each
benchmark counts with the fastest of its repetitions (cpu_time), which is the figure least
disturbed by other work on the machine.

To add goals, add a function that takes the results (name -> nanoseconds) and yields
(goal, measured, target, met) tuples, and list it in CHECKS. Goals on rates, thread scaling
and counters read every repetition's record from RUNS.
"""
import json
import re
import sys

# Ratio goals: a benchmark "BM_X" or "BM_X/args" is compared with its baseline "BM_X_Baseline"
# (or "BM_X_Baseline/args"). Every pattern that matches the benchmark's name gives one goal, its
# highest allowed ratio; a pair that matches no pattern has no ratio goal and is not checked.
# A third member names a goal beside another one on the same benchmark.
RATIO_TARGETS = [
    (r"^BM_StartupBuild/50000$", 2.0),
    # The cold start a long-running service pays before it can reload: the looser, later goal.
    (r"^BM_StartupBuild/50000$", 2.5, "BM_StartupBuild/50000_cold_start"),
    (r"^BM_Reload/50000$", 1.2),
    # A reload of the files the live set was built from builds nothing.
    (r"^BM_ReloadUnchanged/50000$", 0.1),
    # The whole start a service pays: initialize() and cleanup().
    (r"^BM_ModuleStartup/50000$", 2.0),
    # The tool's log as a whole process, beside a process that only parses the files.
    (r"^BM_LogProcess/", 2.5),
    (r"^BM_FieldLog$", 2.0),
    (r"^BM_Check/50000/", 1.5),
    (r"^BM_CheckFindingsOnOneLine/50000/", 1.5),
    # 50,000 findings written whole, in each output form.
    (r"^BM_CheckReport/(text|json|sarif)/50000/", 1.5),
    (r"^BM_MatchKey/", 1.5),
    (r"^BM_MatchInfo$", 1.5),
    (r"^BM_MatchInfoRecord$", 1.5),
    (r"^BM_MergeKey$", 1.5),
    (r"^BM_Rekey$", 1.5),
    # A lookup by slot costs no more than one by name, at any size (constant time).
    (r"^BM_GetPropBySlot/", 1.5),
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
        ratio = times[name] / times[base]
        for pattern, target, *label in RATIO_TARGETS:
            if re.search(pattern, name):
                goal = label[0] if label else name
                yield goal, "%.2f" % ratio, "%.2f" % target, ratio <= target


# Goals on rates, thread scaling and counters. These read the runs themselves (RUNS: name ->
# list of repetitions, each the benchmark's JSON record), not only the fastest time.
RUNS = {}
STARTUP_SIZES = [12500, 25000, 50000, 100000]
GROWTH_TARGET = 2.2  # time when the field count doubles
LOOKUP_RATE_TARGET = 5e6  # lookups per second on one thread
LOOKUP_SCALING_TARGET = 0.85  # T threads: at least this times T times the one-thread rate
FILL_SCALING_TARGET = 0.75
RECORD_SCALING_TARGET = 0.85  # records made, filled and looked up, idle and during reloads
OUTSIDE_SQLITE_TARGET = 0.10
PEAK_RATIO_TARGET = 1.5


def best_rate(name):
    return max((r.get("items_per_second", 0.0) for r in RUNS.get(name, [])), default=0.0)


def best_real_ms(name):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    return min((r["real_time"] * scale[r.get("time_unit", "ns")] for r in RUNS.get(name, [])),
               default=0.0)


def median_counter(name, counter):
    values = sorted(r[counter] for r in RUNS.get(name, []) if counter in r)
    return values[len(values) // 2] if values else None


def thread_counts(function):
    counts = set()
    for name in RUNS:
        m = re.match(re.escape(function) + r"/real_time/threads:(\d+)$", name)
        if m:
            counts.add(int(m.group(1)))
    return sorted(counts)


def growth_goals(times):
    for small, large in zip(STARTUP_SIZES, STARTUP_SIZES[1:]):
        a, b = "BM_StartupBuild/%d" % small, "BM_StartupBuild/%d" % large
        if a in times and b in times:
            ratio = times[b] / times[a]
            yield ("startup_growth_%g_to_%gk" % (small / 1000.0, large / 1000.0),
                   "%.2f" % ratio, "%.2f" % GROWTH_TARGET, ratio <= GROWTH_TARGET)


def rate_and_scaling_goals(times):
    for function, label, target, rate_goal in [
        ("BM_GetProp", "getProp", LOOKUP_SCALING_TARGET, True),
        ("BM_GetPropByDbName", "getPropByDbName", LOOKUP_SCALING_TARGET, True),
        ("BM_FillExtDefaults", "fillIntAndStrExtVal", FILL_SCALING_TARGET, False),
        ("BM_RecordCreateFill", "record_create_fill", RECORD_SCALING_TARGET, False),
        ("BM_RecordLookups", "record_lookups_by_name_and_slot", RECORD_SCALING_TARGET, False),
    ]:
        counts = thread_counts(function)
        if 1 not in counts:
            continue
        one = best_rate("%s/real_time/threads:1" % function)
        if rate_goal:
            yield ("%s_per_s_1_thread" % label, "%.2fM" % (one / 1e6),
                   "%.2fM" % (LOOKUP_RATE_TARGET / 1e6), one >= LOOKUP_RATE_TARGET)
        t = counts[-1]
        if t == 1:
            continue
        many = best_rate("%s/real_time/threads:%d" % (function, t))
        scaling = many / (t * one) if one > 0 else 0.0
        yield ("%s_scaling_%d_threads" % (label, t), "%.2f" % scaling, "%.2f" % target,
               scaling >= target)


def during_reloads_goals(times):
    """T threads while another reloads, against one thread's rate without reloads."""
    for function, label in [("BM_RecordCreateFill", "record_create_fill"),
                            ("BM_RecordLookups", "record_lookups_by_name_and_slot")]:
        counts = thread_counts(function + "_DuringReloads")
        one = best_rate("%s/real_time/threads:1" % function)
        if not counts or counts[-1] == 1 or one <= 0:
            continue
        t = counts[-1]
        many = best_rate("%s_DuringReloads/real_time/threads:%d" % (function, t))
        scaling = many / (t * one)
        yield ("%s_scaling_%d_threads_during_reloads" % (label, t), "%.2f" % scaling,
               "%.2f" % RECORD_SCALING_TARGET, scaling >= RECORD_SCALING_TARGET)


RSS_AFTER_RELOADS_TARGET = 1.3  # resident size after the reloads vs after the start-up
RETAINED_ACCURACY = 0.10  # report.retainedBytes against the heap's measured growth
PROCESS_PEAK_TARGET = 1.5  # the tool's whole log run vs the floor process


def memory_goals(times):
    for name in sorted(RUNS):
        m = re.match(r"BM_ReloadMemory/(\d+)/(\d+)/", name)
        if not m:
            continue
        label = "%s_main_fields_%s_reloads" % (m.group(1), m.group(2))
        ratio = median_counter(name, "rss_ratio")
        if ratio is not None:
            yield ("rss_after_reloads_vs_startup_" + label, "%.2f" % ratio,
                   "%.2f" % RSS_AFTER_RELOADS_TARGET, ratio <= RSS_AFTER_RELOADS_TARGET)
        accuracy = median_counter(name, "retained_vs_growth")
        if accuracy is not None:
            yield ("retained_bytes_vs_heap_growth_" + label, "%.2f" % accuracy,
                   "%.2f-%.2f" % (1 - RETAINED_ACCURACY, 1 + RETAINED_ACCURACY),
                   abs(accuracy - 1) <= RETAINED_ACCURACY)
    for name in sorted(RUNS):
        m = re.match(r"BM_LogProcess/(\d+)/manual_time$", name)
        if not m:
            continue
        tool = median_counter(name, "peak_kb")
        floor = median_counter(name.replace("BM_LogProcess/", "BM_LogProcess_Baseline/"),
                               "peak_kb")
        if tool and floor:
            ratio = tool / floor
            yield ("log_process_peak_memory_vs_floor_%s" % m.group(1), "%.2f" % ratio,
                   "%.2f" % PROCESS_PEAK_TARGET, ratio <= PROCESS_PEAK_TARGET)


def counter_goals(times):
    share = median_counter("BM_UpdateTable", "outside_sqlite_share")
    if share is not None:
        yield ("updateTable_outside_sqlite_share", "%.3f" % share,
               "%.3f" % OUTSIDE_SQLITE_TARGET, share <= OUTSIDE_SQLITE_TARGET)
    # On PostgreSQL the share counts wall-clock time (the server's work is not the program's
    # CPU time); its time is reported beside SQLite's.
    pg_runs = RUNS.get("BM_UpdateTablePostgres/real_time", [])
    share = median_counter("BM_UpdateTablePostgres/real_time", "outside_postgres_share")
    if pg_runs and share is None:
        sys.stdout.flush()
        print("note: updateTable on PostgreSQL not measured: %s"
              % pg_runs[0].get("error_message", "no result"), file=sys.stderr)
    elif share is not None:
        yield ("updateTable_outside_postgres_share", "%.3f" % share,
               "%.3f" % OUTSIDE_SQLITE_TARGET, share <= OUTSIDE_SQLITE_TARGET)
        sys.stdout.flush()
        print("note: updateTable on PostgreSQL %.1f ms (SQLite %.1f ms)"
              % (best_real_ms("BM_UpdateTablePostgres/real_time"),
                 best_real_ms("BM_UpdateTable")), file=sys.stderr)
    name = "BM_BuildMemory/iterations:1"
    ratio = median_counter(name, "peak_ratio")
    if ratio is not None:
        yield ("startup_peak_memory_vs_pugixml", "%.2f" % ratio, "%.2f" % PEAK_RATIO_TARGET,
               ratio <= PEAK_RATIO_TARGET)
        sys.stdout.flush()
        print("note: a built manager keeps %.0f bytes per field"
              % median_counter(name, "bytes_per_field"), file=sys.stderr)


# A SARIF report of 100,000 findings is streamed: the run's peak memory is the text run's,
# within this much.
REPORT_PEAK_RATIO_TARGET = 1.25


def report_memory_goals(times):
    name = "BM_CheckReportMemory/%s/100000/iterations:1"
    text = median_counter(name % "text", "peak_mb")
    sarif = median_counter(name % "sarif", "peak_mb")
    if text and sarif:
        ratio = sarif / text
        yield ("check_sarif_100k_peak_vs_text", "%.2f" % ratio, "%.2f" % REPORT_PEAK_RATIO_TARGET,
               ratio <= REPORT_PEAK_RATIO_TARGET)
        sys.stdout.flush()
        print("note: check on 100,000 findings, peak memory: SARIF %.0f MB, text %.0f MB, the "
              "start-up's build %.0f MB" % (sarif, text,
                                            median_counter(name % "sarif", "startup_peak_mb")),
              file=sys.stderr)


MILLION_ATTRIBUTES_TARGET_MS = 5000.0  # the hostile one-element file, checked once


def absolute_goals(times):
    for name in sorted(RUNS):
        if name.startswith("BM_CheckMillionAttributes"):
            ms = best_real_ms(name)
            yield ("check_1M_attributes_ms", "%.0f" % ms, "%.0f" % MILLION_ATTRIBUTES_TARGET_MS,
                   ms <= MILLION_ATTRIBUTES_TARGET_MS)


RELOAD_READER_TARGET = 0.8  # reader calls per second during back-to-back reloads vs idle


def reload_reader_goals(times):
    idle = best_rate("BM_ReaderThroughput_Idle/iterations:1/manual_time")
    busy = best_rate("BM_ReaderThroughput_DuringReloads/iterations:1/manual_time")
    if idle > 0 and busy > 0:
        ratio = busy / idle
        yield ("reader_throughput_during_reloads_vs_idle", "%.2f" % ratio,
               "%.2f" % RELOAD_READER_TARGET, ratio >= RELOAD_READER_TARGET)


# Writers beside schema changes (writer_stall_bench): the writer's longest insert while a change
# runs, in ms; a failed insert misses the goal whatever the time. Narrowing and dropping a
# column are reported, not goals: they must visit every row.
WRITER_STALL_TARGETS = [
    ("add", 50.0), ("widen", 50.0), ("add_behind_open", 250.0), ("widen_behind_open", 250.0),
    ("close_behind_open", 50.0),
]


def writer_stall_goals(times):
    for engine in ("sqlite", "postgres"):
        for change, target in WRITER_STALL_TARGETS + [("narrow", None), ("drop", None)]:
            name = "BM_WriterStall/%s/%s/iterations:1/manual_time" % (engine, change)
            runs = RUNS.get(name, [])
            longest = [r["writer_longest_ms"] for r in runs if "writer_longest_ms" in r]
            if not longest:
                if runs:
                    sys.stdout.flush()
                    print("note: %s not measured: %s"
                          % (name, runs[0].get("error_message", "no result")), file=sys.stderr)
                continue
            worst = max(longest)
            failures = sum(r.get("writer_failures", 0) for r in runs)
            changes = sorted(r["change_ms"] for r in runs if "change_ms" in r)
            median_change = changes[len(changes) // 2] if changes else 0.0
            if target is None:
                sys.stdout.flush()
                print("note: writer beside %s on %s: longest insert %.1f ms, %d failed, the "
                      "change %.0f ms" % (change, engine, worst, failures, median_change),
                      file=sys.stderr)
                continue
            label = "writer_longest_insert_ms_%s_%s" % (engine, change)
            yield (label, "%.1f" % worst, "%.1f" % target, worst <= target and failures == 0)


# An unplanned failover: what the library adds to the formation's promotion time, and the rows
# it acknowledged that the new primary does not hold.
FAILOVER_ADDED_MS_TARGET = 1000


def failover_goals(times):
    # The library on the nodes, and behind PgBouncer: each against the promotion it saw.
    for bench, suffix, how in (("BM_UnplannedFailover", "", "direct"),
                               ("BM_UnplannedFailoverThroughPooler", "_pooler", "through PgBouncer")):
        name = bench + "/iterations:1/repeats:1/manual_time"
        added = median_counter(name, "added_ms")
        if added is None:
            runs = RUNS.get(name, [])
            if runs:
                sys.stdout.flush()
                print("note: failover %s not measured: %s"
                      % (how, runs[0].get("error_message", "no result")), file=sys.stderr)
            continue
        yield ("failover_added_ms" + suffix, "%.0f" % added, "%d" % FAILOVER_ADDED_MS_TARGET,
               added <= FAILOVER_ADDED_MS_TARGET)
        lost = median_counter(name, "rows_lost")
        yield ("failover_rows_lost" + suffix, "%d" % lost, "0", lost == 0)
        sys.stdout.flush()
        print("note: failover %s: promotion %.0f ms, outage the library saw %.0f ms"
              % (how, median_counter(name, "promotion_ms"), median_counter(name, "outage_ms")),
              file=sys.stderr)


CHECKS = [ratio_goals, growth_goals, rate_and_scaling_goals, during_reloads_goals, counter_goals,
          report_memory_goals, memory_goals, absolute_goals, reload_reader_goals,
          writer_stall_goals, failover_goals]


def load(paths):
    """Fastest cpu_time (real_time where asked for) in nanoseconds of every benchmark, over its
    repetitions."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    times = {}
    for path in paths:
        with open(path) as f:
            text = f.read()
        # A program with no benchmark matching the filter leaves an empty results file.
        if not text.strip():
            continue
        for b in json.loads(text).get("benchmarks", []):
            if b.get("run_type") != "iteration":
                continue
            name = b.get("run_name", b["name"])
            RUNS.setdefault(name, []).append(b)
            # A benchmark that asks for wall time (UseRealTime: its name ends in /real_time) or
            # times itself (/manual_time) is compared by it: its work is spread over threads
            # or runs in another process.
            wall = name.endswith("/real_time") or name.endswith("/manual_time")
            measure = "real_time" if wall else "cpu_time"
            t = b[measure] * scale[b.get("time_unit", "ns")]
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
    print("goals: %d missed" % missed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
