"""The application menu's shortcuts and vellumora:// links, at launch and from a second launch."""
import subprocess
import time

import harness


def loaded(studio, origin, path, timeout=30):
    return studio.next_report(timeout=timeout,
                              where=lambda r: r.get("event") == "load" and r["href"] == origin + path)


def menu_and_links(opts):
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.host, args=["vellumora://open/settings"])
    try:
        # The launch link is routed during set-up; the start page's own hand-over may come
        # first or second, so wait until the link's page has shown.
        loaded(studio, opts.origin, "/settings")

        wid = harness.window_id("Vellumora")
        for keys, path in (("ctrl+shift+f", "/films"), ("ctrl+n", "/films/new"), ("ctrl+shift+h", "/"),
                           ("ctrl+comma", "/settings")):
            subprocess.run(["xdotool", "windowactivate", "--sync", wid], check=False, capture_output=True)
            subprocess.run(["xdotool", "key", "--window", wid, "--clearmodifiers", keys], check=True)
            loaded(studio, opts.origin, path)

        # A second launch hands its link to the first and ends; no second window opens.
        second = subprocess.run([opts.host, "vellumora://room/2"], env=shell.process_env, capture_output=True,
                                text=True, timeout=60, stdin=subprocess.DEVNULL)
        assert second.returncode == 0, second.stderr[-2000:]
        loaded(studio, opts.origin, "/films/new")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vellumora$"],
                               capture_output=True, text=True).stdout.split()
        assert len(found) == 1, found
        harness.screenshot(opts.artifacts, "menu.png")
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(menu_and_links)
