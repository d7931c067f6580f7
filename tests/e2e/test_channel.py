"""The command channel through the real web view: admitted and refused calls, a page that
tampers with its globals, and a foreign iframe that tries the message handler directly."""
import json
import time
from urllib.parse import urlsplit

import harness

FRAME = """<!doctype html><html><body><script>
  var results = {};
  var handlers = window.webkit && window.webkit.messageHandlers;
  results.hasApi = typeof window.__VELLUMORA__;
  results.hasHandler = !!(handlers && handlers.vellumora);
  function done() { fetch("/report", {method: "POST", body: JSON.stringify({event: "frame", results: results})}); }
  if (results.hasHandler) {
    handlers.vellumora.postMessage(JSON.stringify({key: "guess", cmd: "set_dock_badge", args: {}}))
      .then(function (r) { results.reply = r; done(); }, function (e) { results.error = String(e); done(); });
  } else { done(); }
</script></body></html>"""

CALL = """(function () {
  window.__calls = window.__calls || {};
  var name = %s;
  window.__VELLUMORA__.core.invoke(%s, %s).then(
    function (v) { window.__calls[name] = {ok: true, value: v}; },
    function (e) { window.__calls[name] = {ok: false, value: e}; });
  return true;
})()"""


def call(shell, name, command, args=None):
    shell.eval(CALL % (json.dumps(name), json.dumps(command), json.dumps(args or {})))
    return shell.wait_for("JSON.stringify((window.__calls||{})[%s] || null)" % json.dumps(name),
                          lambda v: v not in (None, "null"), timeout=20)


def channel(opts):
    parts = urlsplit(opts.origin)
    other_origin = "http://localhost:%d" % parts.port  # same server, another origin
    frame_page = "/frame"
    studio = harness.Studio(opts.origin, pages={frame_page: FRAME})
    shell = harness.Shell(opts.host)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        ok = json.loads(call(shell, "version", "plugin:app|version"))
        assert ok == {"ok": True, "value": "0.1.7"}, ok
        refused = json.loads(call(shell, "close", "plugin:window|close"))
        assert refused["ok"] is False and "plugin:window|close" in refused["value"], refused
        # A name that is none of the program's commands, however close, is not found; one that
        # would turn into another name on its way (cut at a NUL or a lone surrogate) is malformed.
        for i, name in enumerate(["format_disk", "Jump_room", "jump_room ", "jump-room"]):
            answer = json.loads(call(shell, "unknown%d" % i, name))
            assert answer == {"ok": False, "value": "Command %s not found" % name}, answer
        for i, name in enumerate([r"jump_room\u0000x", r"jump_room\ud800", r"jump_room\udc00", r"\ud800jump_room"]):
            shell.eval(CALL % (json.dumps("cut%d" % i), '"%s"' % name, "{}"))  # escapes the page reads
            answer = json.loads(shell.wait_for("JSON.stringify((window.__calls||{})[%s] || null)" % json.dumps("cut%d" % i),
                                               lambda v: v not in (None, "null")))
            assert answer == {"ok": False, "value": "malformed page message"}, (name, answer)
        assert shell.eval("location.pathname") == "/films", "a cut name reached jump_room"
        paired = json.loads(call(shell, "paired", "plugin:app|\ud83c\udfac"))
        assert paired["ok"] is False and "\U0001F3AC" in paired["value"], paired

        # A page that replaces what the channel relies on neither breaks it nor redirects answers;
        # members named __proto__ or constructor are plain data.
        shell.eval("""(function () {
          JSON.parse = function () { throw new Error('tampered'); };
          JSON.stringify = function () { return '{"key":"x"}'; };
          Promise.prototype.then = function () { throw new Error('tampered'); };
          Function.prototype.bind = function () { throw new Error('tampered'); };
          Object.defineProperty(Object.prototype, 'args', {set: function () {}, configurable: true});
          Object.defineProperty(Object.prototype, 'key', {set: function () {}, configurable: true});
          window.__tampered = null;
          (async function () {
            try {
              var args = JSON.parse === null ? null : {constructor: 'c'};
              Object.defineProperty(args, '__proto__', {value: {x: 1}, enumerable: true});
              var v = await window.__VELLUMORA__.core.invoke('plugin:app|name', args);
              window.__tampered = {ok: true, value: v};
            } catch (e) { window.__tampered = {ok: false, value: String(e)}; }
          })();
          return true; })()""")
        tampered = shell.wait_for("window.__tampered", lambda v: v is not None)
        assert tampered == {"ok": True, "value": "Vellumora"}, tampered

        # A frame of another origin has no page API and no key: every message it sends is refused.
        shell.eval("""(function () { var f = document.createElement('iframe');
          f.src = %s; document.body.appendChild(f); return true; })()""" % json.dumps(other_origin + frame_page))
        frame = studio.next_report(where=lambda r: r.get("event") == "frame")["results"]
        assert frame["hasApi"] == "undefined", frame
        if frame["hasHandler"]:
            reply = json.loads(frame["reply"])
            assert reply[0] is False and "invoke key" in reply[1], frame
        harness.screenshot(opts.artifacts, "channel.png")
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(channel)
