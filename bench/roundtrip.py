#!/usr/bin/env python3
"""Page-command round trips through the real window (the page API, invoke key, access check,
channel and answer), against a bare WebKitGTK message-with-reply round trip. Needs a display
(xvfb-run) and the stand-in studio's origin of the test build. Reports only."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import harness  # noqa: E402

COUNT = int(os.environ.get("ROUND_TRIPS", "1000"))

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


def main():
    host, bare, origin = sys.argv[1:4]
    out = subprocess.run([bare, str(COUNT)], capture_output=True, text=True, timeout=300).stdout
    bare_ms = float(out.split(":")[-1].split()[0])
    print("bare-webkitgtk: %d round trips in %.1f ms (%.1f us each)" % (COUNT, bare_ms, 1000 * bare_ms / COUNT))
    for command, ms in vellumora(host, origin).items():
        print("vellumora %-20s %d round trips in %.1f ms (%.1f us each, %.0f per second); ratio to bare %.2f"
              % (command + ":", COUNT, ms, 1000 * ms / COUNT, COUNT / (ms / 1000), ms / bare_ms))


if __name__ == "__main__":
    main()
