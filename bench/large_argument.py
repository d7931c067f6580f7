#!/usr/bin/env python3
"""A page command with a large argument through the real window: how long it takes, and the
longest the main thread stays busy meanwhile (the control line is answered on the main thread, so
its slowest answer during the call is the longest stall). Needs a display (xvfb-run) and the
stand-in studio's origin of the test build. Reports only."""
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import harness  # noqa: E402

MEGABYTES = int(os.environ.get("ARGUMENT_MB", "50"))
RUNS = int(os.environ.get("RUNS", "5"))

# A JSON text argument, and bytes written to a file (they travel as bytes).
CALLS = {
    "text argument": """(function () { 
  var text = "x".repeat(%d * 1024 * 1024);
  var t0 = performance.now();
  window.__VELLUMORA__.core.invoke("plugin:app|name", {payload: text}).then(
    function () { window.__report({event: "bench", ms: performance.now() - t0}); },
    function (e) { window.__report({event: "bench", ms: -1, error: String(e)}); });
  return true; })()""",
    "writeFile bytes": """(function () { 
  var bytes = new Uint8Array(%d * 1024 * 1024).fill(120);
  var t0 = performance.now();
  window.__VELLUMORA__.fs.writeFile("bench.bin", bytes, {baseDir: "Download"}).then(
    function () { window.__report({event: "bench", ms: performance.now() - t0}); },
    function (e) { window.__report({event: "bench", ms: -1, error: String(e)}); });
  return true; })()""",
}


def main():
    host, origin = sys.argv[1:3]
    studio = harness.Studio(origin)
    shell = harness.Shell(host)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        os.makedirs(os.path.join(shell.home, "Downloads"), exist_ok=True)
        for run, (label, call) in ((r, c) for r in range(RUNS) for c in CALLS.items()):
            stalls = []
            stop = threading.Event()

            # The control line is answered on the main thread: its slowest answer is the longest
            # the main thread was busy.
            def ping():
                while not stop.is_set():
                    t0 = time.monotonic()
                    try:
                        shell.invoke_key()
                    except Exception as error:  # noqa: BLE001 - a probe that failed says so
                        print("probe failed: %r" % (error,))
                        return
                    stalls.append(time.monotonic() - t0)
                    time.sleep(0.005)

            # Started by the page a moment later, so the probes run while it is in flight.
            shell.eval("setTimeout(function () { %s }, 100); true" % (call % MEGABYTES))
            pinger = threading.Thread(target=ping)
            pinger.start()
            try:
                ms = studio.next_report(timeout=120, where=lambda r: r.get("event") == "bench")["ms"]
            finally:
                stop.set()
                pinger.join()
            print("run %d, %s: %d MB answered in %.0f ms; longest main-thread stall %.0f ms (%d probes)"
                  % (run + 1, label, MEGABYTES, ms if ms is not None else -1, 1000 * max(stalls or [0]), len(stalls)))
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    main()
