"""Arguments: the program takes none of its own. Options it never asked for neither stop it nor
print a help text; vellumora:// links among them still open, at launch and from a second launch."""
import subprocess

import harness

IGNORED = ["--foo", "-x", "--held=1", "--help", "--gapplication-service", "notes.txt"]


def loaded(studio, origin, path, timeout=30):
    return studio.next_report(timeout=timeout,
                              where=lambda r: r.get("event") == "load" and r["href"] == origin + path)


def launch(opts, shell, args):
    return subprocess.run([opts.host, *args], env=shell.process_env, capture_output=True, text=True,
                          timeout=60, stdin=subprocess.DEVNULL)


def windows():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vellumora$"],
                          capture_output=True, text=True).stdout.split()


def arguments(opts):
    studio = harness.Studio(opts.origin)
    try:
        shell = harness.Shell(opts.program, args=IGNORED)
        try:
            loaded(studio, opts.origin, "/films")
            harness.window_id("Vellumora")
            assert shell.process.poll() is None, shell.stderr
            assert not any("Usage" in line or "option" in line for line in shell.stderr), shell.stderr
        finally:
            shell.close()

        shell = harness.Shell(opts.host, args=["--foo", "vellumora://open/settings", *IGNORED])
        try:
            loaded(studio, opts.origin, "/settings")
            second = launch(opts, shell, ["--held=1", "vellumora://room/2", "--help"])
            assert second.returncode == 0, second.stderr[-2000:]
            assert "Usage" not in second.stdout + second.stderr, second.stdout
            loaded(studio, opts.origin, "/films/new")
            # Nothing but ignored arguments: the running instance is only shown.
            third = launch(opts, shell, IGNORED)
            assert third.returncode == 0, third.stderr[-2000:]
            assert shell.eval("location.href") == opts.origin + "/films/new"
            assert len(windows()) == 1, windows()
            assert shell.process.poll() is None, shell.stderr
        finally:
            shell.close()
    finally:
        studio.close()


if __name__ == "__main__":
    harness.run(arguments)
