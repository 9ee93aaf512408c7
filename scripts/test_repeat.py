#!/usr/bin/env python3
"""Runs CTest suites again and again to find the tests that fail by chance.

    scripts/test_repeat.py --runs N [--load] [--jobs J] BUILD_DIR...

Each run of each build tree is one `ctest -j J` over the whole suite, with
its JUnit report kept under BUILD_DIR/repeat/. With --load, stress-ng keeps
one CPU worker a core busy beside the runs, as on a shared CI machine, and
is stopped however the runs end. At the end it prints, for each failing
test, how many runs it failed in and the output of its first failure, and
exits 1 if any run failed (a run whose ctest failed without naming a test,
such as a crash of ctest itself, counts too).
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from collections import OrderedDict


def failed_cases(junit_path):
    """(name, output) of each test that failed in one JUnit report."""
    failed = []
    root = ElementTree.parse(junit_path).getroot()
    for case in root.iter("testcase"):
        if case.get("status") == "fail" or case.find("failure") is not None:
            out = case.find("system-out")
            failed.append((case.get("name"), out.text if out is not None and out.text else ""))
    return failed


def start_load(workers):
    if shutil.which("stress-ng") is None:
        sys.exit("test-repeat: stress-ng is missing (make setup-load installs it)")
    return subprocess.Popen(["stress-ng", "--cpu", str(workers), "--quiet"])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--load", action="store_true", help="stress-ng --cpu, one worker a core, beside the runs")
    parser.add_argument("build_dirs", nargs="+")
    args = parser.parse_args()

    stress = start_load(os.cpu_count()) if args.load else None
    setting = f"beside stress-ng --cpu {os.cpu_count()} (pid {stress.pid})" if stress else "with no load added"
    print(f"test-repeat: {args.runs} run(s) of each suite, ctest -j {args.jobs}, {setting}", flush=True)

    failures = OrderedDict()  # (build dir, test) -> [count, first output, first run]
    bad_runs = 0
    try:
        for run in range(1, args.runs + 1):
            for build_dir in args.build_dirs:
                report_dir = os.path.join(build_dir, "repeat")
                os.makedirs(report_dir, exist_ok=True)
                junit = os.path.abspath(os.path.join(report_dir, f"{'loaded' if stress else 'quiet'}-run-{run}.xml"))
                start = time.monotonic()
                result = subprocess.run(
                    ["ctest", "--test-dir", build_dir, "-j", str(args.jobs), "--output-junit", junit],
                    stdout=subprocess.DEVNULL,
                    stderr=subprocess.STDOUT,
                )
                took = time.monotonic() - start
                failed = failed_cases(junit) if os.path.exists(junit) else []
                for name, output in failed:
                    entry = failures.setdefault((build_dir, name), [0, output, run])
                    entry[0] += 1
                if result.returncode != 0:
                    bad_runs += 1
                names = ", ".join(name for name, _ in failed) or ("none named" if result.returncode else "none")
                status = "passed" if result.returncode == 0 else "FAILED"
                print(f"test-repeat: run {run} of {args.runs}, {build_dir}: {status} in {took:.0f} s; failed: {names}",
                      flush=True)
    finally:
        if stress:
            stress.terminate()
            stress.wait()

    print(f"test-repeat: {bad_runs} failing run(s) of {args.runs * len(args.build_dirs)}")
    for (build_dir, name), (count, output, run) in failures.items():
        print(f"\n=== {name} ({build_dir}): failed in {count} of {args.runs} runs; its first failure, run {run}:")
        print(output.rstrip())
    return 1 if bad_runs else 0


if __name__ == "__main__":
    sys.exit(main())
