"""With the studio unreachable, the start page stays and offers a retry after 8 seconds."""
import json
import time

import harness

STATE = ("JSON.stringify({t: performance.now(),"
         " msg: (document.getElementById('msg') || {}).textContent || null,"
         " link: (document.querySelector('#msg a') || {}).href || null, title: document.title,"
         " href: location.href})")


def retry_appears_after_eight_seconds(opts):
    shell = harness.Shell(opts.host)  # nothing listens at the origin
    try:
        early = None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            state = json.loads(shell.eval(STATE))
            if state["msg"] is None:  # the start page is not there yet
                continue
            if state["t"] >= 6000:
                break
            early = state
            time.sleep(0.1)
        assert early is not None, "the start page was never seen before 6 s"
        assert state["t"] < 7900, "sampled too late to tell: %r" % state
        assert state["msg"] == "Opening studio\u2026", state
        assert state["title"] == "Vellumora", state
        assert state["href"].startswith("vellumora-app://localhost/"), state
        harness.screenshot(opts.artifacts, "start-page.png")
        while True:
            state = json.loads(shell.eval(STATE))
            if state["t"] >= 10000:
                break
            time.sleep(0.2)
        assert state["msg"] == "Could not reach Vellumora. Retry", state
        assert state["link"] == opts.origin + "/films", state
        harness.screenshot(opts.artifacts, "start-page-retry.png")
    finally:
        shell.close()


if __name__ == "__main__":
    harness.run(retry_appears_after_eight_seconds)
