"""End-to-end harness: a stand-in studio on loopback, the real program, and a control line."""
import argparse
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

STUDIO_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="UTF-8"><title>Studio {path}</title></head>
<body style="background:#fff"><h1>Studio stand-in: {path}</h1>
<script>
  window.__report = function (extra) {{
    var body = Object.assign({{
      href: location.href, title: document.title, historyLength: history.length,
      hasApi: typeof window.__VELLUMORA__ === "object"
    }}, extra || {{}});
    return fetch("/report", {{ method: "POST", body: JSON.stringify(body) }});
  }};
  window.__report({{ event: "load" }});
</script></body></html>
"""


def options():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--origin", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--notification-server")
    parser.add_argument("--fake-claude")
    return parser.parse_args()


class Studio:
    """Serves stand-in studio pages at the production origin and collects what they report."""

    def __init__(self, origin, pages=None):
        parts = urlsplit(origin)
        self.reports = queue.Queue()
        self.requests = []
        pages = pages or {}
        studio = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                studio.requests.append(self.path)
                body = pages.get(self.path.split("?")[0], STUDIO_PAGE.format(path=self.path))
                # A page is its HTML, or (headers, body) for anything else.
                headers, body = body if isinstance(body, tuple) else ({}, body)
                data = body if isinstance(body, bytes) else body.encode()
                headers = {"Content-Type": "text/html; charset=utf-8", **headers}
                self.send_response(200)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                try:
                    self.wfile.write(data)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the page (or a download refused) stopped reading

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                payload = self.rfile.read(length)
                try:
                    studio.reports.put(json.loads(payload))
                except ValueError:
                    studio.reports.put({"unparsable": payload.decode(errors="replace")})
                self.send_response(204)
                self.end_headers()

        self.server = ThreadingHTTPServer((parts.hostname, parts.port), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def next_report(self, timeout=30, where=lambda r: True):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no matching report from the studio page")
            try:
                report = self.reports.get(timeout=left)
            except queue.Empty:
                continue
            if where(report):
                return report

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Shell:
    """The program under test, with its control line."""

    def __init__(self, host, args=(), env=None):
        self.home = tempfile.mkdtemp(prefix="vellumora-e2e-")
        environment = dict(os.environ)
        environment.update({"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
                            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
                            "GTK_A11Y": "none", "NO_AT_BRIDGE": "1"})
        environment.update(env or {})
        self.process_env = environment
        self.process = subprocess.Popen([host, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=environment, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._pump, args=(self.process.stdout, self.lines.put), daemon=True).start()
        threading.Thread(target=self._pump, args=(self.process.stderr, self.stderr.append), daemon=True).start()

    @staticmethod
    def _pump(stream, sink):
        for line in stream:
            sink(line.rstrip("\n"))

    def eval(self, script, webview="main", timeout=20):
        self.process.stdin.write("eval %s %s\n" % (webview, script.replace("\n", " ")))
        self.process.stdin.flush()
        line = self.lines.get(timeout=timeout)
        kind, _, rest = line.partition(" ")
        if kind != "result":
            raise AssertionError("evaluation failed: %s" % rest)
        return json.loads(rest) if rest else None

    def invoke_key(self):
        """This launch's invoke key, as a page that stole it would hold it."""
        self.process.stdin.write("key\n")
        self.process.stdin.flush()
        kind, _, key = self.lines.get(timeout=20).partition(" ")
        assert kind == "key" and key, kind
        return key

    def wait_for(self, script, predicate, timeout=30, interval=0.2):
        deadline = time.monotonic() + timeout
        value = None
        while time.monotonic() < deadline:
            try:
                value = self.eval(script)
                if predicate(value):
                    return value
            except (AssertionError, queue.Empty):
                pass
            time.sleep(interval)
        raise AssertionError("timed out waiting; last value %r" % (value,))

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        shutil.rmtree(self.home, ignore_errors=True)


def window_id(title="Vellumora", timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               capture_output=True, text=True)
        ids = found.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.2)
    raise AssertionError("no visible window titled %r" % title)


def window_geometry(wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                         text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["WIDTH"]), int(values["HEIGHT"])


def screenshot(artifacts, name):
    os.makedirs(artifacts, exist_ok=True)
    path = os.path.join(artifacts, name)
    subprocess.run(["import", "-window", "root", path], check=False, capture_output=True)
    return path


def run(case):
    """Runs one case function with the parsed options; prints the verdict line."""
    opts = options()
    try:
        case(opts)
    except Exception as error:  # the case's own failure, reported with its reason
        print("FAILED: %s: %s" % (case.__name__, error))
        sys.exit(1)
    print("passed: %s" % case.__name__)


# ---- Helpers of the plugin cases ----

_answer_slots = iter(range(1, 1 << 30))


def invoke(shell, command, args=None, timeout=20):
    """Calls a command as the page of window "main" would; answers {"ok": bool, "value": ...}."""
    slot = "a%d" % next(_answer_slots)
    shell.eval("""(function () { window.__answers = window.__answers || {};
      window.__VELLUMORA__.core.invoke(%s, %s).then(
        function (v) { window.__answers[%s] = {ok: true, value: v}; },
        function (e) { window.__answers[%s] = {ok: false, value: e}; });
      return true; })()""" % (json.dumps(command), json.dumps(args or {}), json.dumps(slot), json.dumps(slot)))
    text = shell.wait_for("JSON.stringify((window.__answers || {})[%s] || null)" % json.dumps(slot),
                          lambda v: v not in (None, "null"), timeout=timeout)
    return json.loads(text)


def visible_windows():
    """The ids of the X windows that are mapped now."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""], capture_output=True, text=True)
    return set(found.stdout.split())


def window_name(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.strip()


def wait_until(predicate, what, timeout=20, interval=0.2):
    """Polls `predicate` until it answers something true, and answers that."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out waiting for %s" % what)
