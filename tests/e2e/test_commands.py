"""The program's own commands from the studio page: rooms and paths, the dock badge, the
render-complete notification, and the two Claude Code commands with a fake Claude Code."""
import glob
import json
import os
import shutil
import subprocess
import tempfile
import threading

import harness

# The answer is kept in the session's storage too: a command that loads another page of the
# studio may have its answer read only once the next document shows.
CALL = """(function () {
  window.__calls = window.__calls || {};
  function keep(answer) {
    window.__calls[%s] = answer;
    sessionStorage.setItem(%s, JSON.stringify(answer));
  }
  window.__VELLUMORA__.core.invoke(%s, %s).then(
    function (v) { keep({ok: true, value: v}); },
    function (e) { keep({ok: false, value: e}); });
  return true;
})()"""


def call(shell, name, command, args=None, timeout=30):
    key = json.dumps("call:" + name)
    shell.eval(CALL % (json.dumps(name), key, json.dumps(command), json.dumps(args or {})))
    text = shell.wait_for("sessionStorage.getItem(%s)" % key, lambda v: v is not None, timeout=timeout)
    return json.loads(text)


class Lines:
    """Collects the lines a helper process prints."""

    def __init__(self, command):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.lines = []
        self.ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))
            self.ready.set()

    def wait_for(self, predicate, timeout=20):
        import time
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in list(self.lines):
                if predicate(line):
                    return line
            time.sleep(0.1)
        raise AssertionError("never printed a matching line; got %r" % self.lines[-5:])

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def commands(opts):
    notifications = Lines([opts.notification_server])
    notifications.wait_for(lambda l: '"ready"' in l)
    badges = Lines(["dbus-monitor", "--session", "type='signal',interface='com.canonical.Unity.LauncherEntry'"])
    studio = harness.Studio(opts.origin)
    dumps = tempfile.mkdtemp(prefix="vellumora-e2e-claude-")
    shell = harness.Shell(opts.host, env={"VELLUMORA_CLAUDE_BIN": opts.fake_claude, "FAKE_CLAUDE_DUMP_DIR": dumps})
    try:
        studio.next_report(where=lambda r: r.get("event") == "load" and r["href"].endswith("/films"))

        # A room without the page's hook: the window loads the room's page.
        assert call(shell, "room", "jump_room", {"index": 2}) == {"ok": True, "value": None}
        studio.next_report(where=lambda r: r.get("event") == "load" and r["href"] == opts.origin + "/films/new")

        # With the hook, the page receives the path exactly as given and nothing loads.
        shell.eval("window.__paths = []; window.__VELLUMORA_NAVIGATE__ = function (p) { window.__paths.push(p); }; true")
        hard = "/films/\"12\"?q=a\\b'c\u2028d\u0301"
        assert call(shell, "hook", "jump_room", {"path": hard}) == {"ok": True, "value": None}
        assert shell.wait_for("window.__paths", lambda v: v) == [hard]
        bad = call(shell, "bad", "jump_room", {"index": -1, "path": "/x"})
        assert bad["ok"] is False and bad["value"].startswith("invalid args `index` for command `jump_room`: invalid value"), bad

        assert call(shell, "badge", "set_dock_badge", {"label": "3"}) == {"ok": True, "value": None}
        badges.wait_for(lambda l: "int64 3" in l)
        # The same badge again tells the dock nothing new; a new one does.
        assert call(shell, "badge-again", "set_dock_badge", {"label": "3"}) == {"ok": True, "value": None}
        assert call(shell, "badge-next", "set_dock_badge", {"label": "4"}) == {"ok": True, "value": None}
        badges.wait_for(lambda l: "int64 4" in l)
        assert sum("int64 3" in l for l in badges.lines) == 1, badges.lines

        assert call(shell, "render", "render_complete") == {"ok": True, "value": None}
        line = notifications.wait_for(lambda l: '"summary"' in l)
        assert json.loads(line)["summary"] == "Vellumora" and json.loads(line)["body"] == "Render complete.", line

        status = call(shell, "status", "claude_status")
        assert status["ok"] and status["value"]["installed"] and status["value"]["authenticated"], status
        # The page sees the members in the order they were written (read the page's own text:
        # the control line's serialiser does not keep member order).
        order = json.loads(shell.eval("JSON.stringify(window.__calls.status.value)"))
        assert list(order) == ["installed", "authenticated", "version", "authMethod",
                               "subscriptionType", "message"], order
        request = {"system": "You write film loglines.", "user": "--version-x is a title", "model": "sonnet",
                   "label": "logline"}
        generated = call(shell, "generate", "claude_generate", {"request": request})
        assert generated == {"ok": True, "value": "--version-x is a title"}, generated
        invalid = call(shell, "invalid", "claude_generate", {"request": dict(request, model="Sonnet")})
        assert invalid == {"ok": False, "value": "Vellumora requested an unsupported Claude model."}, invalid
        # Beside the window the program holds the web engine's files; the children get none of them.
        children = sorted(glob.glob(os.path.join(dumps, "*.json")))
        assert len(children) == 5, children  # two checks for each command, and one run
        for path in children:
            with open(path) as dump:
                fds = json.load(dump)["fds"]
            assert sorted(fds, key=int) == ["0", "1", "2"], (os.path.basename(path), fds)
        harness.screenshot(opts.artifacts, "commands.png")
    finally:
        shutil.rmtree(dumps, ignore_errors=True)
        shell.close()
        studio.close()
        badges.close()
        notifications.close()


if __name__ == "__main__":
    harness.run(commands)
