#!/usr/bin/env python3
"""The regression check: which figures it takes from a run, and when it fails."""
import io
import json
import os
import tempfile
import unittest
from contextlib import redirect_stdout

import bench_goals
import bench_regression


def record(name, time, unit="ns", cpu_time=None, **extra):
    r = {"name": name, "run_name": name, "run_type": "iteration", "time_unit": unit,
         "real_time": time, "cpu_time": time if cpu_time is None else cpu_time}
    r.update(extra)
    return r


# One program's results: two repetitions each, the fastest counts.
RESULTS = [
    record("BM_MatchKey/strategy:1", 130), record("BM_MatchKey/strategy:1", 120),
    record("BM_MatchKey_Baseline/strategy:1", 100), record("BM_MatchKey_Baseline/strategy:1", 110),
    # threaded: wall-clock time counts, not the summed CPU time of the threads
    record("BM_GetPropByDbName/real_time/threads:8", 30, cpu_time=240),
    record("BM_GetProp_Baseline/real_time/threads:8", 20, cpu_time=60),
    # a floor the benchmark measures itself: 20% outside SQLite is 1.25 times the floor
    record("BM_UpdateTable", 4, unit="ms", outside_sqlite_share=0.2),
    record("BM_UpdateTable", 5, unit="ms", outside_sqlite_share=0.2),
    record("BM_UpdateTablePostgres/real_time", 0, unit="ms", error_occurred=True,
           error_message="no server"),
    record("BM_NoFloor", 50),
]


class Figures(unittest.TestCase):
    def setUp(self):
        bench_goals.RUNS.clear()
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump({"benchmarks": RESULTS}, f)
        self.addCleanup(os.unlink, f.name)
        bench_goals.load([f.name])
        self.figures = bench_regression.figures(bench_regression.fastest_times())

    def test_ratio_to_the_in_run_floor(self):
        self.assertEqual(
            {"BM_MatchKey/strategy:1": 1.2, "BM_GetPropByDbName/real_time/threads:8": 1.5,
             "BM_UpdateTable": 1.25},
            {name: round(ratio, 6) for name, ratio in self.figures.items()})


class Verdicts(unittest.TestCase):
    def test_only_a_slowdown_beyond_the_tolerance_fails(self):
        cases = [  # committed, measured, verdict
            (1.00, 1.25, "ok"), (1.00, 1.26, "slower"), (1.00, 0.81, "ok"),
            (1.00, 0.79, "faster"), (None, 3.0, "new"),
        ]
        for before, ratio, verdict in cases:
            committed = {} if before is None else {"BM_X": before}
            with self.subTest(before=before, ratio=ratio):
                self.assertEqual([("BM_X", ratio, before, verdict)],
                                 list(bench_regression.compare(committed, {"BM_X": ratio})))

    def test_several_threads_have_a_wider_tolerance(self):
        cases = [  # benchmark, measured against a committed 1.0, verdict
            ("BM_X/real_time/threads:1", 1.3, "slower"), ("BM_X/real_time/threads:8", 1.9, "ok"),
            ("BM_X/real_time/threads:8", 2.1, "slower"),
        ]
        for name, ratio, verdict in cases:
            with self.subTest(name=name, ratio=ratio):
                self.assertEqual([(name, ratio, 1.0, verdict)],
                                 list(bench_regression.compare({name: 1.0}, {name: ratio})))

    def run_check(self, baseline, measured, machine):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "baseline.json")
            if baseline is not None:
                with open(path, "w") as f:
                    json.dump(baseline, f)
            out = io.StringIO()
            with redirect_stdout(out):
                rc = bench_regression.check(path, measured, machine)
            return rc, out.getvalue()

    def test_exit_status(self):
        here = {"cpu": "A", "cpus": 4}
        committed = {"machine": here, "figures": {"BM_X": 1.0, "BM_Y": 2.0}}
        cases = [  # baseline, measured, machine, exit status, text in the output
            (committed, {"BM_X": 1.1, "BM_Y": 2.6}, here, 1, "1 of 2 figures"),
            (committed, {"BM_X": 1.1, "BM_Z": 9.0}, here, 0, "0 of 2 figures"),
            (committed, {"BM_X": 9.0}, {"cpu": "B", "cpus": 4}, 0, "nothing compared"),
            (None, {"BM_X": 9.0}, here, 0, "nothing compared"),
        ]
        for baseline, measured, machine, status, text in cases:
            with self.subTest(measured=measured, machine=machine):
                rc, out = self.run_check(baseline, measured, machine)
                self.assertEqual(status, rc, out)
                self.assertIn(text, out)

    def test_update_then_check_passes_and_keeps_unmeasured_figures(self):
        here = {"cpu": "A", "cpus": 4}
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "baseline.json")
            with redirect_stdout(io.StringIO()):
                bench_regression.update(path, {"BM_X": 1.0, "BM_Y": 2.0}, here)
                bench_regression.update(path, {"BM_X": 1.5}, here)  # a filtered run
                self.assertEqual(0, bench_regression.check(path, {"BM_X": 1.5, "BM_Y": 2.0},
                                                           here))
            with open(path) as f:
                self.assertEqual({"BM_X": 1.5, "BM_Y": 2.0}, json.load(f)["figures"])


if __name__ == "__main__":
    unittest.main()
