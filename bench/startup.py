#!/usr/bin/env python3
"""Start-up to the start page's first finished load, and peak RSS: Vellumora against a bare
WebKitGTK program showing a comparable page. Run under a display (xvfb-run). Reports only."""
import os
import statistics
import subprocess
import sys
import time


def measure(command, env):
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.PIPE, env=env, text=True)
    elapsed = None
    for line in process.stdout:
        if line.startswith("loaded"):
            elapsed = time.monotonic() - start
            break
    process.stdin.close()
    _, _, usage = os.wait4(process.pid, 0)
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    host, bare, page = sys.argv[1:4]
    runs = int(os.environ.get("RUNS", "10"))
    env = dict(os.environ, VELLUMORA_HOST_EXIT_ON_LOAD="1")
    commands = (("vellumora", [host]), ("bare-webkitgtk", [bare, page]))
    # Alternating, so a change in the machine's load falls on both alike.
    all_samples = {name: [] for name, _ in commands}
    for _ in range(runs):
        for name, command in commands:
            all_samples[name].append(measure(command, env))
    results = {}
    for name, _ in commands:
        samples = all_samples[name]
        times = [t for t, _ in samples if t is not None]
        rss = [r for _, r in samples]
        results[name] = (statistics.median(times), max(rss))
        print("%-16s start-up to first load: median %.3f s over %d runs; peak RSS %.1f MiB"
              % (name, results[name][0], len(times), results[name][1]))
    v, b = results["vellumora"], results["bare-webkitgtk"]
    print("ratio vellumora / bare: start-up %.2f, peak RSS %.2f" % (v[0] / b[0], v[1] / b[1]))


if __name__ == "__main__":
    main()
