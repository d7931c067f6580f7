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

CALL = """(function () { window.__bench = null;
  var text = "x".repeat(%d * 1024 * 1024);
  var t0 = performance.now();
  window.__VELLUMORA__.core.invoke("plugin:app|name", {payload: text}).then(
    function () { window.__bench = performance.now() - t0; },
    function (e) { window.__bench = -1; });
  return true; })()"""


def main():
    host, origin = sys.argv[1:3]
    studio = harness.Studio(origin)
    shell = harness.Shell(host)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        for run in range(RUNS):
            stalls = []
            stop = threading.Event()
            lock = threading.Lock()

            def ping():
                while not stop.is_set():
                    with lock:
                        t0 = time.monotonic()
                        shell.invoke_key()
                        stalls.append(time.monotonic() - t0)
                    time.sleep(0.005)

            shell.eval(CALL % MEGABYTES)
            pinger = threading.Thread(target=ping)
            pinger.start()
            try:
                with lock:
                    pass
                deadline = time.monotonic() + 120
                ms = None
                while time.monotonic() < deadline:
                    with lock:
                        ms = shell.eval("window.__bench")
                    if ms is not None:
                        break
                    time.sleep(0.05)
            finally:
                stop.set()
                pinger.join()
            print("run %d: %d MB argument answered in %.0f ms; longest main-thread stall %.0f ms (%d probes)"
                  % (run + 1, MEGABYTES, ms if ms is not None else -1, 1000 * max(stalls or [0]), len(stalls)))
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    main()
