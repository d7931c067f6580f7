"""Links with target "_blank" and a web or mail address open with the desktop's handler for
their scheme (here a stand-in that writes down what it was given); a file: link does not, and
neither does a direct request to open one."""
import json
import os
import subprocess
import tempfile
import time

import harness

PAGE = """<!doctype html><html><head><meta charset="UTF-8"><title>Links</title></head>
<body style="margin:0;font:16px sans-serif">
<p><a id="web" href="https://example.com/films?room=4" target="_blank"
      style="display:inline-block;width:200px;height:40px;background:#eee">web</a></p>
<p><a id="mail" href="mailto:crew@example.com" target="_blank"
      style="display:inline-block;width:200px;height:40px;background:#eee"><span id="inner">mail</span></a></p>
<p><a id="file" href="file:///etc/passwd" target="_blank"
      style="display:inline-block;width:200px;height:40px;background:#eee">file</a></p>
</body></html>"""


def fake_handler(root):
    """A desktop entry for http, https and mailto whose program appends its argument to a file."""
    apps = os.path.join(root, "applications")
    os.makedirs(apps)
    opened = os.path.join(root, "opened.txt")
    script = os.path.join(root, "fake-open.sh")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> %s\n' % opened)
    os.chmod(script, 0o755)
    with open(os.path.join(apps, "fake-open.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Fake opener\nExec=%s %%u\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n" % script)
    with open(os.path.join(apps, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n")
        for scheme in ("http", "https", "mailto"):
            f.write("x-scheme-handler/%s=fake-open.desktop\n" % scheme)
    return opened


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def click(shell, wid, offset, element_id):
    rect = shell.eval("(function () { var r = document.getElementById(%s).getBoundingClientRect();"
                      " return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()" % json.dumps(element_id))
    x = int(offset["x"] + rect["x"])
    y = int(offset["y"] + rect["y"])
    subprocess.run(["xdotool", "mousemove", "--window", wid, str(x), str(y), "click", "1"], check=True)


def links(opts):
    data_home = tempfile.mkdtemp(prefix="vellumora-e2e-data-")
    opened = fake_handler(data_home)
    studio = harness.Studio(opts.origin, pages={"/films": PAGE})
    shell = harness.Shell(opts.host, env={"XDG_DATA_HOME": data_home})
    try:
        shell.wait_for("document.title", lambda v: v == "Links")
        wid = harness.window_id("Vellumora")
        offset = harness.invoke(shell, "plugin:webview|webview_position")["value"]
        windows = harness.visible_windows()
        # Registered after the plugin's own listener, so it sees what that one did.
        shell.eval("""(function () { window.addEventListener("click", function (e) {
            window.__clicks = (window.__clicks || 0) + 1; window.__lastPrevented = e.defaultPrevented; });
          return true; })()""")

        click(shell, wid, offset, "web")
        harness.wait_until(lambda: read_lines(opened) == ["https://example.com/films?room=4"], "the web link")
        click(shell, wid, offset, "inner")  # inside the link, not on it
        harness.wait_until(lambda: len(read_lines(opened)) == 2, "the mail link")
        assert read_lines(opened)[1] == "mailto:crew@example.com", read_lines(opened)
        assert shell.eval("window.__lastPrevented") is True, "the default navigation went ahead"

        click(shell, wid, offset, "file")
        shell.wait_for("window.__clicks", lambda v: v == 3)
        assert shell.eval("window.__lastPrevented") is False
        refused = harness.invoke(shell, "plugin:shell|open", {"path": "FILE:///etc/passwd"})
        assert refused["ok"] is False and "scheme \"file\"" in refused["value"], refused
        time.sleep(1.5)  # a handler would have written by now
        assert len(read_lines(opened)) == 2, read_lines(opened)
        assert shell.eval("location.pathname") == "/films"
        assert harness.visible_windows() == windows, "a link opened a window"
        harness.screenshot(opts.artifacts, "plugins-links.png")
    finally:
        shell.close()
        studio.close()
        subprocess.run(["rm", "-rf", data_home], check=False)


if __name__ == "__main__":
    harness.run(links)
