#!/usr/bin/env python3
"""Where start-up spends its time: runs the program with VELLUMORA_STARTUP_TRACE=1 and reports, for
each start-up step it marks (the web processes' too), the median time since the process was
started and since the step before, alternating with a bare WebKitGTK program for reference.
The marks travel on standard error: the web processes run in a sandbox with a /tmp of their own.
Run under a display (xvfb-run), on a build configured with -DVELLUMORA_STARTUP_TRACE=ON (the
README's benchmark build): other builds mark nothing. Reports only.

    startup_profile.py HOST BARE PAGE    (RUNS=15 by default)
"""
import collections
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

MARK = re.compile(r"^(\d+) (\d+) (.+)$")


def run_once(command, env):
    """Milliseconds from spawn to the "loaded" line, and the marks as (ms, step)."""
    with tempfile.TemporaryFile() as errors:
        start = time.monotonic_ns()
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.PIPE, stderr=errors,
                                   env=dict(env, VELLUMORA_STARTUP_TRACE="1"), text=True)
        loaded = None
        for line in process.stdout:
            if line.startswith("loaded"):
                loaded = (time.monotonic_ns() - start) / 1e6
                break
        process.stdin.close()
        process.wait()
        errors.seek(0)
        marks = []
        for line in errors.read().decode("utf-8", "replace").splitlines():
            match = MARK.match(line)
            if not match:
                continue
            stamp, pid, step = match.groups()
            # Inside its sandbox a web process has a pid of its own namespace.
            if int(pid) != process.pid and not step.startswith("web process:"):
                step = "web process: " + step
            marks.append(((int(stamp) - start) / 1e6, step))
        return loaded, marks


def first_of_each(marks):
    seen = {}
    for ms, step in sorted(marks):
        seen.setdefault(step, ms)
    return seen


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    host, bare, page = sys.argv[1:4]
    runs = int(os.environ.get("RUNS", "15"))
    env = dict(os.environ, VELLUMORA_HOST_EXIT_ON_LOAD="1")
    names = ("vellumora", "bare-webkitgtk")
    steps = {name: collections.defaultdict(list) for name in names}
    totals = {name: [] for name in names}
    for _ in range(runs):
        for name, command in zip(names, ([host], [bare, page])):
            loaded, marks = run_once(command, env)
            if loaded is None:
                continue
            totals[name].append(loaded)
            for step, ms in first_of_each(marks).items():
                steps[name][step].append(ms)

    if not steps["vellumora"]:
        sys.exit("%s marked no start-up step: build it with -DVELLUMORA_STARTUP_TRACE=ON" % host)
    median = {name: {step: statistics.median(t) for step, t in steps[name].items()} for name in names}
    order = sorted(set(median["vellumora"]) | set(median["bare-webkitgtk"]),
                   key=lambda step: median["vellumora"].get(step, median["bare-webkitgtk"].get(step)))
    print("medians over %d runs, ms since exec" % runs)
    print("%-48s %10s %10s %10s" % ("step", "vellumora", "since prev", "bare"))
    previous = 0.0
    for step in order:
        ours = median["vellumora"].get(step)
        theirs = median["bare-webkitgtk"].get(step)
        print("%-48s %10s %10s %10s" % (step, "%.1f" % ours if ours is not None else "-",
                                         "%.1f" % (ours - previous) if ours is not None else "-",
                                         "%.1f" % theirs if theirs is not None else "-"))
        if ours is not None:
            previous = ours
    for name in names:
        times = totals[name]
        if times:
            print("%-16s first load seen: median %.1f ms, range %.1f-%.1f ms over %d runs"
                  % (name, statistics.median(times), min(times), max(times), len(times)))

if __name__ == "__main__":
    main()
