"""The installed program itself: the process keeps its name, and a start-up failure is reported."""
import os
import signal
import subprocess

import harness


def keeps_its_name_and_reports_a_missing_display(opts):
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.program)
    try:
        harness.window_id()
        with open("/proc/%d/comm" % shell.process.pid) as comm:
            assert comm.read().strip() == "vellumora"
        found = subprocess.run(["pgrep", "-x", "vellumora"], capture_output=True, text=True)
        assert str(shell.process.pid) in found.stdout.split(), found.stdout
    finally:
        shell.close()
        studio.close()

    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([opts.program], env=environment, capture_output=True, text=True, timeout=60)
    assert done.returncode == -signal.SIGABRT, (done.returncode, done.stderr)
    assert "thread 'main' panicked at " in done.stderr, done.stderr
    assert ("error while running Vellumora: no display could be opened: neither DISPLAY nor "
            "WAYLAND_DISPLAY is set\n") in done.stderr, done.stderr

    environment["DISPLAY"] = ":4711"
    done = subprocess.run([opts.program], env=environment, capture_output=True, text=True, timeout=60)
    assert done.returncode == -signal.SIGABRT, (done.returncode, done.stderr)
    assert "error while running Vellumora: no display could be opened at :4711\n" in done.stderr, done.stderr


if __name__ == "__main__":
    harness.run(keeps_its_name_and_reports_a_missing_display)
