"""The page's Notification interface shows desktop notifications through the plugin: the
notification reaches the session bus's notification service (watched with dbus-monitor)."""
import queue
import subprocess
import threading
import time

import harness


class BusWatch:
    """dbus-monitor on the notification interface; collects its lines."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["dbus-monitor", "--session", "interface='org.freedesktop.Notifications',member='Notify'"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._pump, daemon=True).start()
        # The monitor is in place once the bus has told it its name.
        self.wait_for(lambda lines: any("NameLost" in line for line in lines), "dbus-monitor to start")

    def _pump(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def wait_for(self, predicate, what, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                self.seen.append(self.lines.get(timeout=0.2))
            except queue.Empty:
                pass
            if predicate(self.seen):
                return
        raise AssertionError("timed out waiting for %s; saw %r" % (what, self.seen[-20:]))

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def notify_call(lines, summary, body):
    """Whether a Notify call with this summary and body went over the bus."""
    text = "\n".join(lines)
    return "member=Notify" in text and ('string "%s"' % summary) in text and ('string "%s"' % body) in text


def notification(opts):
    watch = BusWatch()
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.host)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        shell.eval("""(function () { window.__n = {};
          window.__n.permission = Notification.permission;
          var n = new Notification('Render done', {body: 'Room 4 is ready'});
          window.__n.title = n.title; window.__n.body = n.body;
          n.onshow = function () { window.__n.shown = true; };
          Notification.requestPermission().then(function (p) { window.__n.requested = p; });
          return true; })()""")
        state = shell.wait_for("window.__n", lambda v: v and v.get("shown") and v.get("requested"))
        assert state == {"permission": "granted", "title": "Render done", "body": "Room 4 is ready",
                         "shown": True, "requested": "granted"}, state
        watch.wait_for(lambda lines: notify_call(lines, "Render done", "Room 4 is ready"), "the Notify call")

        sent = harness.invoke(shell, "plugin:notification|notify", {"options": {"title": "Second", "body": "Through invoke"}})
        assert sent == {"ok": True, "value": None}, sent
        watch.wait_for(lambda lines: notify_call(lines, "Second", "Through invoke"), "the second Notify call")
        refused = harness.invoke(shell, "plugin:notification|cancel", {"notifications": [1]})
        assert refused == {"ok": False, "value": "plugin:notification|cancel is not available on this platform"}, refused
    finally:
        shell.close()
        studio.close()
        watch.close()


if __name__ == "__main__":
    harness.run(notification)
