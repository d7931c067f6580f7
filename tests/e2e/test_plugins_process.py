"""process restart runs the program again in the same process (a fresh start: the start page
hands over to the films page again), and process exit ends it with the status asked for."""
import time

import harness


def send(shell, command, args="{}"):
    # The answer may never come back: the page is gone with the loop. Only the request is sent.
    shell.process.stdin.write("eval main (function () { __VELLUMORA__.core.invoke(%r, %s); return 1; })()\n"
                              % (command, args))
    shell.process.stdin.flush()


def restart_and_exit(opts):
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.host)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load" and r["href"].endswith("/films"))
        shell.eval("(function () { location.assign('/rooms'); return true; })()")
        studio.next_report(where=lambda r: r.get("event") == "load" and r["href"].endswith("/rooms"))
        pid = shell.process.pid

        send(shell, "plugin:process|restart")
        studio.next_report(where=lambda r: r.get("event") == "load" and r["href"].endswith("/films"))
        assert shell.process.poll() is None and shell.process.pid == pid
        # The control line answers again once the new run is up; stale answers are skipped.
        shell.wait_for("location.pathname", lambda v: v == "/films")

        send(shell, "plugin:process|exit", "{code: 7}")
        status = shell.process.wait(timeout=30)
        assert status == 7, status
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(restart_and_exit)
