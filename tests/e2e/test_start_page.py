"""Window "main" opens on the start page, which hands over to the studio's films page."""
import subprocess

import harness


def start_page_hands_over(opts):
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.host)
    try:
        report = studio.next_report(where=lambda r: r.get("event") == "load")
        assert report["href"] == opts.origin + "/films", report
        # The start page replaced itself: no history entry leads back to it.
        assert report["historyLength"] == 1, report
        assert report["hasApi"], "the page API is missing on the studio page"
        assert shell.eval("location.href") == opts.origin + "/films"
        wid = harness.window_id("Vellumora")
        width, height = harness.window_geometry(wid)
        assert (width, height) == (1280, 832), (width, height)
        hints = subprocess.run(["xprop", "-id", wid, "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout
        assert "minimum size: 880 by 600" in hints, hints
        harness.screenshot(opts.artifacts, "studio-films.png")
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(start_page_hands_over)
