#!/usr/bin/env python3
"""Page-command round trips through the real window (the page API, invoke key, access check,
channel and answer), against a bare WebKitGTK message-with-reply round trip, and the same bare
page over web-process user messages, the shell's transport. Needs a display
(xvfb-run) and the stand-in studio's origin of the test build. Reports only."""
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import harness  # noqa: E402

COUNT = int(os.environ.get("ROUND_TRIPS", "1000"))
RUNS = int(os.environ.get("RUNS", "5"))

LOOP = """(function () { window.__bench = null; (async function () {
  var t0 = performance.now();
  for (var i = 0; i < %d; i++) await window.__VELLUMORA__.core.invoke(%s, %s);
  window.__bench = performance.now() - t0; })(); return true; })()"""


def vellumora(host, origin):
    studio = harness.Studio(origin)
    shell = harness.Shell(host)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        results = {}
        for command, args in (("plugin:app|version", {}), ("set_dock_badge", {"label": "1"})):
            shell.eval(LOOP % (COUNT, json.dumps(command), json.dumps(args)))
            results[command] = shell.wait_for("window.__bench", lambda v: v is not None, timeout=300)
        return results
    finally:
        shell.close()
        studio.close()


def bare_run(bare, module_dir=None):
    command = [bare, str(COUNT)] + ([module_dir] if module_dir else [])
    out = subprocess.run(command, capture_output=True, text=True, timeout=300).stdout
    return float(out.split(":")[-1].split()[0])


def main():
    host, bare, origin = sys.argv[1:4]
    # The same bare page over the shell's own transport, web-process user messages.
    module_dir = os.path.join(os.path.dirname(os.path.abspath(bare)), "user-message-module")
    # Alternating runs, so a change in the machine's load falls on both alike; medians reported.
    bare_ms, user_ms, ours = [], [], {}
    for _ in range(RUNS):
        bare_ms.append(bare_run(bare))
        user_ms.append(bare_run(bare, module_dir))
        for command, ms in vellumora(host, origin).items():
            ours.setdefault(command, []).append(ms)
    base = statistics.median(bare_ms)
    print("bare-webkitgtk: %d round trips, median %.1f ms over %d runs (%.1f us each)"
          % (COUNT, base, RUNS, 1000 * base / COUNT))
    user = statistics.median(user_ms)
    print("bare-webkitgtk over user messages: median %.1f ms (%.1f us each); ratio to bare %.2f"
          % (user, 1000 * user / COUNT, user / base))
    for command, samples in ours.items():
        ms = statistics.median(samples)
        ratios = sorted(m / b for m, b in zip(samples, bare_ms))
        print("vellumora %-20s median %.1f ms (%.1f us each); ratio to bare: median %.2f, range %.2f-%.2f"
              % (command + ":", ms, 1000 * ms / COUNT, ms / base, ratios[0], ratios[-1]))


if __name__ == "__main__":
    main()
