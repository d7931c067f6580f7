"""A studio page's API and listeners follow its document through the real window: a page restored
by Back (from the back/forward cache, through a page of the same origin, of the same site on
another port, or of another site) keeps its commands and listeners while the page in between gets
nothing of them, and gets the answer that came while it was away; a reload leaves the old
document's listeners behind for good."""
import json
import os
import shutil
import tempfile
import time
from urllib.parse import urlsplit

import harness

# A studio document that says when it shows, and whether it came from the cache.
DOCUMENT = """<!doctype html><html><head><title>Document</title></head><body><h1>document</h1><script>
  window.__marker = String(Math.random());
  window.__heard = [];
  window.__report = function (extra) {
    var body = Object.assign({href: location.href, hasApi: typeof window.__VELLUMORA__ === "object",
                              marker: window.__marker}, extra);
    return fetch("/report", {method: "POST", body: JSON.stringify(body)});
  };
  addEventListener("pageshow", function (e) { window.__report({event: "pageshow", persisted: e.persisted}); });
</script></body></html>"""

# A page of another origin: it reports what it can reach and watches for anything delivered to it.
FOREIGN = """<!doctype html><html><head><title>Foreign</title></head><body><script>
  var handlers = window.webkit && window.webkit.messageHandlers;
  var report = function (extra) {
    return fetch("/report", {method: "POST", body: JSON.stringify(Object.assign({href: location.href}, extra))});
  };
  var api = typeof window.__VELLUMORA__;
  window.__VELLUMORA__ = {__deliver: function () { report({event: "delivered", args: [].slice.call(arguments)}); }};
  addEventListener("pageshow", function (e) {
    report({event: "foreign", hasApi: api, hasHandler: !!(handlers && handlers.vellumora), persisted: e.persisted});
  });
</script></body></html>"""

LISTEN = """(function () { window.__listening = null;
  window.__VELLUMORA__.event.listen("lifecycle", function (e) { window.__heard.push([e.id, e.payload]); })
    .then(function (unlisten) { window.__listening = true; }, function (e) { window.__listening = String(e); });
  return true; })()"""


def shown(studio, path, persisted=None):
    def matches(report):
        return (report.get("event") == "pageshow" and urlsplit(report.get("href", "")).path == path and
                (persisted is None or report.get("persisted") is persisted))
    return studio.next_report(where=matches)


def listen(shell):
    shell.eval(LISTEN)
    assert shell.wait_for("window.__listening", lambda v: v is not None) is True


def heard(shell, count):
    return shell.wait_for("window.__heard", lambda v: len(v) >= count)


def emit(shell, payload):
    answer = harness.invoke(shell, "plugin:event|emit", {"event": "lifecycle", "payload": payload})
    assert answer["ok"], answer


def page_documents(opts):
    parts = urlsplit(opts.origin)
    same_site = "http://%s:%d" % (parts.hostname, parts.port + 7)  # another origin, the same site
    other_site = "http://localhost:%d" % parts.port                 # another site: a process swap
    pages = {"/doc-a": DOCUMENT, "/doc-b": DOCUMENT, "/foreign": FOREIGN}
    studio = harness.Studio(opts.origin, pages=pages)
    neighbour = harness.Studio(same_site, pages=pages)
    neighbour.reports = studio.reports  # one queue for what every page reports
    rendezvous = tempfile.mkdtemp(prefix="vellumora-rendezvous-")
    shell = harness.Shell(opts.host, env={"VELLUMORA_CLAUDE_BIN": opts.fake_claude,
                                          "FAKE_CLAUDE_RENDEZVOUS_DIR": rendezvous,
                                          "FAKE_CLAUDE_RENDEZVOUS_COUNT": "2"})
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")

        # Back through a page in between: the restored document is the same one, from the cache,
        # and its commands and listeners work again; the page in between got none of them.
        for between in (opts.origin + "/doc-b", same_site + "/foreign", other_site + "/foreign"):
            shell.eval("location.href = %s; true" % json.dumps(opts.origin + "/doc-a"))
            first = shown(studio, "/doc-a")
            assert first["hasApi"] is True, first
            listen(shell)
            emit(shell, "before")
            listener = heard(shell, 1)[0][0]

            shell.eval("location.href = %s; true" % json.dumps(between))
            if between.endswith("/doc-b"):
                middle = shown(studio, "/doc-b")
                assert middle["hasApi"] is True, middle
                taken = harness.invoke(shell, "plugin:event|unlisten", {"event": "lifecycle", "eventId": listener})
                assert taken["ok"] is False and "not registered by this page" in taken["value"], taken
                emit(shell, "while hidden")
            else:
                middle = studio.next_report(where=lambda r: r.get("event") == "foreign")
                assert middle["hasApi"] == "undefined" and middle["hasHandler"] is False, (between, middle)

            shell.eval("history.back(); true")
            back = shown(studio, "/doc-a", persisted=True)
            assert back["marker"] == first["marker"] and back["hasApi"] is True, (between, back)
            version = harness.invoke(shell, "plugin:app|version")
            assert version == {"ok": True, "value": "0.1.7"}, (between, version)
            # Moves within the document are no new document.
            shell.eval("history.pushState(null, '', '/doc-a?moved'); location.hash = 'here'; true")
            emit(shell, "after")
            assert heard(shell, 2) == [[listener, "before"], [listener, "after"]], between
            removed = harness.invoke(shell, "plugin:event|unlisten", {"event": "lifecycle", "eventId": listener})
            assert removed == {"ok": True, "value": None}, (between, removed)

        while not studio.reports.empty():
            extra = studio.reports.get()
            assert extra.get("event") != "delivered", extra
        harness.screenshot(opts.artifacts, "page-documents.png")

        # An answer that comes while the document waits in the cache reaches it when it shows again.
        request = {"system": "You write film loglines.", "user": "while away", "model": "sonnet", "label": "l"}
        shell.eval("""window.__away = null; window.__VELLUMORA__.core.invoke("claude_generate", %s)
          .then(function (v) { window.__away = {ok: true, value: v}; },
                function (e) { window.__away = {ok: false, value: e}; }); true""" % json.dumps({"request": request}))
        run = int(harness.wait_until(lambda: os.listdir(rendezvous), "the generation run")[0])
        shell.eval("location.href = %s; true" % json.dumps(opts.origin + "/doc-b"))
        shown(studio, "/doc-b")
        open(os.path.join(rendezvous, "go"), "w").close()
        harness.wait_until(lambda: not os.path.exists("/proc/%d" % run), "the end of the generation run")
        time.sleep(1)  # the answer reaches the web process meanwhile
        shell.eval("history.back(); true")
        shown(studio, "/doc-a", persisted=True)
        away = shell.wait_for("window.__away", lambda v: v is not None)
        assert away == {"ok": True, "value": "while away"}, away

        # A reload ends the document: the new one cannot remove what the old one registered.
        listen(shell)
        emit(shell, "before reload")
        old = heard(shell, 3)[2][0]
        shell.eval("location.reload(); true")
        shown(studio, "/doc-a", persisted=False)
        taken = harness.invoke(shell, "plugin:event|unlisten", {"event": "lifecycle", "eventId": old})
        assert taken["ok"] is False and "not registered by this page" in taken["value"], taken
        listen(shell)
        emit(shell, "after reload")
        assert heard(shell, 1)[0][1] == "after reload"
    finally:
        shell.close()
        shutil.rmtree(rendezvous, ignore_errors=True)
        neighbour.close()
        studio.close()


if __name__ == "__main__":
    harness.run(page_documents)
