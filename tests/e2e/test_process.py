"""The program itself: the process keeps its name, the window has the application icon, and a
start-up failure is reported."""
import os
import shutil
import signal
import subprocess
import tempfile

import harness

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def icon_sizes(wid):
    out = subprocess.run(["xprop", "-id", wid, "_NET_WM_ICON"], capture_output=True, text=True).stdout
    return [line.strip() for line in out.splitlines() if "Icon (" in line]


def keeps_its_name_and_shows_its_icon(opts):
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.program)
    try:
        wid = harness.window_id()
        with open("/proc/%d/comm" % shell.process.pid) as comm:
            assert comm.read().strip() == "vellumora"
        found = subprocess.run(["pgrep", "-x", "vellumora"], capture_output=True, text=True)
        assert str(shell.process.pid) in found.stdout.split(), found.stdout
        # Run from the build tree: the icon theme has no application icon; the built-in one shows.
        assert "Icon (32 x 32):" in " ".join(icon_sizes(wid)), icon_sizes(wid)
    finally:
        shell.close()

    # Installed: the icon theme's application icon.
    data = tempfile.mkdtemp(prefix="vellumora-icons-")
    apps = os.path.join(data, "icons", "hicolor", "128x128", "apps")
    os.makedirs(apps)
    shutil.copy(os.path.join(SOURCE, "icons", "128x128.png"), os.path.join(apps, "app.vellumora.wharvel.png"))
    shell = harness.Shell(opts.program, env={"XDG_DATA_HOME": data})
    try:
        wid = harness.window_id()
        assert "Icon (128 x 128):" in " ".join(icon_sizes(wid)), icon_sizes(wid)
    finally:
        shell.close()
        studio.close()
        shutil.rmtree(data, ignore_errors=True)


def reports_a_missing_display(opts):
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


def process_behaviour(opts):
    keeps_its_name_and_shows_its_icon(opts)
    reports_a_missing_display(opts)


if __name__ == "__main__":
    harness.run(process_behaviour)
