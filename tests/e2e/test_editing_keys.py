"""Real key presses: the page's own listeners see the editing keys first, the menu still edits,
and the navigation shortcuts keep working."""
import json
import subprocess
import time

import harness

EDITOR_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="UTF-8"><title>Editor</title></head>
<body style="margin:0;background:#fff"><textarea id="t" style="width:400px;height:200px"></textarea>
<script>
  window.__keys = []; window.__prevent = false;
  document.addEventListener("keydown", function (e) {
    if (!e.ctrlKey || e.key === "Control" || e.key === "Shift") return;
    window.__keys.push((e.shiftKey ? "shift+" : "") + e.key.toLowerCase());
    if (window.__prevent) e.preventDefault();
  });
  fetch("/report", { method: "POST", body: JSON.stringify({ event: "load", href: location.href }) });
</script></body></html>
"""

STATE = ("JSON.stringify({value: document.getElementById('t').value, keys: window.__keys,"
         " start: document.getElementById('t').selectionStart,"
         " end: document.getElementById('t').selectionEnd})")


def editing_keys_reach_the_page(opts):
    studio = harness.Studio(opts.origin, pages={"/editor": EDITOR_PAGE})
    shell = harness.Shell(opts.host, args=["vellumora://open/editor"])
    try:
        studio.next_report(where=lambda r: r.get("href") == opts.origin + "/editor")
        wid = harness.window_id("Vellumora")
        subprocess.run(["xdotool", "windowactivate", "--sync", wid], check=False, capture_output=True)

        def key(keys):
            subprocess.run(["xdotool", "key", "--window", wid, "--clearmodifiers", keys], check=True)

        def state(predicate, what):
            try:
                return json.loads(shell.wait_for(STATE, lambda v: predicate(json.loads(v)), timeout=10))
            except AssertionError:
                raise AssertionError("%s; page state %s" % (what, shell.eval(STATE)))

        shell.eval("document.getElementById('t').focus(), true")
        subprocess.run(["xdotool", "type", "--window", wid, "abc"], check=True)
        state(lambda s: s["value"] == "abc", "typing reached the page")

        # Keys the page leaves alone: seen by its listener, then edited once by the web view.
        key("ctrl+a")
        state(lambda s: s["keys"] == ["a"] and (s["start"], s["end"]) == (0, 3), "ctrl+a selects all")
        key("ctrl+c")
        shell.eval("(function (t) { t.setSelectionRange(3, 3); return true; })(document.getElementById('t'))")
        key("ctrl+v")
        s = state(lambda s: s["value"] != "abc", "ctrl+v pastes")
        time.sleep(0.5)
        s = json.loads(shell.eval(STATE))
        assert s["value"] == "abcabc" and s["keys"] == ["a", "c", "v"], s
        key("ctrl+z")
        s = state(lambda s: s["value"] != "abcabc", "ctrl+z undoes")
        time.sleep(0.5)
        s = json.loads(shell.eval(STATE))
        assert s["value"] == "abc", s  # one step undone, not two

        # Keys the page handles: it sees every one and nothing else edits.
        shell.eval("window.__prevent = true, window.__keys = [], true")
        for keys in ("ctrl+z", "ctrl+shift+z", "ctrl+x", "ctrl+c", "ctrl+v", "ctrl+a"):
            key(keys)
        state(lambda s: s["keys"] == ["z", "shift+z", "x", "c", "v", "a"], "the page saw every key")
        time.sleep(0.5)
        s = json.loads(shell.eval(STATE))
        assert s["value"] == "abc" and s["start"] == s["end"], s

        harness.screenshot(opts.artifacts, "editing-keys.png")
        # A click on Edit > Select All drives the web view's own command.
        shell.eval("window.__prevent = false, window.__keys = [], true")
        subprocess.run(["xdotool", "mousemove", "--window", wid, "102", "12", "click", "1"], check=True)
        time.sleep(1)
        harness.screenshot(opts.artifacts, "edit-menu.png")
        subprocess.run(["xdotool", "mousemove", "--window", wid, "129", "207", "click", "1"], check=True)
        state(lambda s: (s["start"], s["end"]) == (0, 3) and s["keys"] == [], "the menu's Select All selects")

        # The navigation shortcuts act even with the focus in the page's text field.
        key("ctrl+shift+f")
        studio.next_report(where=lambda r: r.get("event") == "load" and r["href"] == opts.origin + "/films")
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(editing_keys_reach_the_page)
