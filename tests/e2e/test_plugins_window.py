"""The window and webview facilities in the real window, and the window-drag attribute: a double
click on a marked element (not on what it holds) asks the window system to maximize the window."""
import json
import queue
import subprocess
import threading
import time

import harness

PAGE = """<!doctype html><html><head><meta charset="UTF-8"><title>Drag</title></head>
<body style="margin:0">
<div id="bar" data-vellumora-drag-region style="height:80px;background:#ddd">
  <span id="child" style="display:inline-block;width:100px;height:40px;background:#aaa">child</span>
</div></body></html>"""


class MaximizeWatch:
    """Counts the window-state requests that reach the root window (a window manager's inbox)."""

    def __init__(self):
        self.process = subprocess.Popen(["xev", "-root", "-event", "substructure"], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=lambda: [self.lines.put(line) for line in self.process.stdout], daemon=True).start()

    def requests_within(self, seconds):
        deadline = time.monotonic() + seconds
        count = 0
        while time.monotonic() < deadline:
            try:
                if "(_NET_WM_STATE)" in self.lines.get(timeout=0.1):
                    count += 1
            except queue.Empty:
                pass
        return count

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def double_click(wid, x, y):
    subprocess.run(["xdotool", "mousemove", "--window", wid, str(x), str(y), "click", "--repeat", "2",
                    "--delay", "80", "1"], check=True)


def window(opts):
    studio = harness.Studio(opts.origin, pages={"/films": PAGE})
    shell = harness.Shell(opts.host)
    watch = None
    try:
        shell.wait_for("document.title", lambda v: v == "Drag")
        wid = harness.window_id("Vellumora")
        width, height = harness.window_geometry(wid)
        size = harness.invoke(shell, "plugin:window|outer_size")
        assert size == {"ok": True, "value": {"width": width, "height": height}}, size
        view = harness.invoke(shell, "plugin:webview|webview_size")["value"]
        offset = harness.invoke(shell, "plugin:webview|webview_position")["value"]
        inner = shell.eval("JSON.stringify([window.innerWidth, window.innerHeight])")
        assert json.loads(inner) == [view["width"], view["height"]], (inner, view)
        assert offset["x"] == 0 and 0 <= offset["y"] < height, offset
        assert harness.invoke(shell, "plugin:window|get_all_windows")["value"] == ["main"]
        assert harness.invoke(shell, "plugin:window|is_visible")["value"] is True
        monitor = harness.invoke(shell, "plugin:window|current_monitor")["value"]
        assert monitor["size"] == {"width": 1600, "height": 1000}, monitor

        renamed = harness.invoke(shell, "plugin:window|set_title", {"value": "Room 4 \u2014 Vellumora"})
        assert renamed["ok"], renamed
        harness.wait_until(lambda: harness.window_name(wid) == "Room 4 \u2014 Vellumora", "the new title")
        assert harness.invoke(shell, "plugin:window|title")["value"] == "Room 4 \u2014 Vellumora"
        # A title too long for the window system (18 MiB) reaches it cut between two characters,
        # and the program runs on.
        shell.eval("""(function () { window.__huge = null;
          window.__VELLUMORA__.core.invoke("plugin:window|set_title", {value: "x" + "\\u00e9".repeat(9 << 20)}).then(
            function () { window.__huge = {ok: true}; }, function (e) { window.__huge = {ok: false, value: e}; });
          return true; })()""")
        huge = shell.wait_for("window.__huge", lambda v: v is not None, timeout=60)
        assert huge == {"ok": True}, huge
        harness.wait_until(lambda: harness.window_name(wid) == "x" + "\u00e9" * 2047, "the cut title")
        assert shell.process.poll() is None
        assert harness.invoke(shell, "plugin:window|title")["value"] == "x" + "\u00e9" * 2047
        renamed = harness.invoke(shell, "plugin:window|set_title", {"value": "Room 4 \u2014 Vellumora"})
        assert renamed["ok"], renamed
        missing = harness.invoke(shell, "plugin:window|title", {"label": "elsewhere"})
        assert missing == {"ok": False, "value": "window \"elsewhere\" not found"}, missing
        tray = harness.invoke(shell, "plugin:tray|new")
        assert tray == {"ok": False, "value": "plugin:tray|new is not available on this platform"}, tray

        time.sleep(1)  # the window's own start-up state requests are over
        watch = MaximizeWatch()
        time.sleep(0.5)
        double_click(wid, offset["x"] + 20, offset["y"] + 20)  # on the child
        assert watch.requests_within(1.5) == 0, "a double click on a child maximized"
        subprocess.run(["xdotool", "mousemove", "--window", wid, "400", str(offset["y"] + 60), "click", "1"], check=True)
        assert watch.requests_within(1.5) == 0, "a single press maximized"
        double_click(wid, offset["x"] + 400, offset["y"] + 60)  # on the marked element itself
        assert watch.requests_within(3) >= 1, "the double click asked for no maximize"
        harness.screenshot(opts.artifacts, "plugins-window.png")
    finally:
        if watch:
            watch.close()
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(window)
