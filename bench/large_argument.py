#!/usr/bin/env python3
"""Page commands with large arguments through the real window: how long each takes, and the
longest the main thread stays busy meanwhile and just after the answer (the control line is
answered on the main thread, so its slowest answer is the longest stall). Needs a display
(xvfb-run) and the stand-in studio's origin of the test build. Reports only. CASES (a comma-
separated list of labels) runs some of them."""
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import harness  # noqa: E402

MEGABYTES = int(os.environ.get("ARGUMENT_MB", "50"))
RUNS = int(os.environ.get("RUNS", "5"))

# How each call starts; %(mb)d is ARGUMENT_MB. Each reports its round trip as {event: "bench"}.
REPORT = """.then(
    function () { window.__report({event: "bench", ms: performance.now() - t0}); },
    function (e) { window.__report({event: "bench", ms: -1, error: String(e)}); });"""
ELEMENTS = int(os.environ.get("ARGUMENT_ELEMENTS", "12000000"))
CALLS = {
    # A JSON text argument, and bytes written to a file (they travel as bytes).
    "text argument": """var text = "x".repeat(%(mb)d * 1024 * 1024); var t0 = performance.now();
  window.__VELLUMORA__.core.invoke("plugin:app|name", {payload: text})""",
    "writeFile bytes": """var bytes = new Uint8Array(%(mb)d * 1024 * 1024).fill(120); var t0 = performance.now();
  window.__VELLUMORA__.fs.writeFile("bench.bin", bytes, {baseDir: "Download"})""",
    # Named arguments beside bytes: one long text, then many elements.
    "named text beside bytes": """var text = "x".repeat(%(mb)d * 1024 * 1024); var t0 = performance.now();
  window.__VELLUMORA__.core.invoke("plugin:app|name", new Uint8Array(3), {headers: {payload: text}})""",
    "named elements beside bytes": """var many = new Array(%(elements)d).fill(0); var t0 = performance.now();
  window.__VELLUMORA__.core.invoke("plugin:app|name", new Uint8Array(3), {headers: {payload: many}})""",
    # An event whose payload is large (no listener: the cost is the channel's and the emit's).
    "event.emit text": """var text = "x".repeat(%(mb)d * 1024 * 1024); var t0 = performance.now();
  window.__VELLUMORA__.event.emit("bench-large", text)""",
    # A JSON argument of many elements: parsed, answered, then freed.
    "elements argument": """var many = new Array(%(elements)d).fill(0); var t0 = performance.now();
  window.__VELLUMORA__.core.invoke("plugin:app|name", {payload: many})""",
}
# Probes go on this long after the answer: freeing the arguments comes after it.
LINGER_S = 1.5


def main():
    host, origin = sys.argv[1:3]
    studio = harness.Studio(origin)
    shell = harness.Shell(host)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        os.makedirs(os.path.join(shell.home, "Downloads"), exist_ok=True)
        only = [c for c in os.environ.get("CASES", "").split(",") if c]
        calls = [(label, call) for label, call in CALLS.items() if not only or label in only]
        for run, (label, call) in ((r, c) for r in range(RUNS) for c in calls):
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
            script = "(function () { %s%s return true; })()" % (call % {"mb": MEGABYTES, "elements": ELEMENTS}, REPORT)
            shell.eval("setTimeout(function () { %s }, 100); true" % script)
            pinger = threading.Thread(target=ping)
            pinger.start()
            try:
                report = studio.next_report(timeout=120, where=lambda r: r.get("event") == "bench")
                ms = report["ms"]
                if report.get("error"):
                    print("run %d, %s: failed: %s" % (run + 1, label, report["error"]))
                time.sleep(LINGER_S)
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
