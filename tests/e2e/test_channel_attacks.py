"""The command channel as an attacker tries it through the real window: a foreign page that floods
commands and then navigates to the studio, a foreign page with a navigation hook, page hooks that
fish for the invoke key, a foreign frame that holds the stolen key, and a studio page that tries
to remove the program's deep-link listener."""
import glob
import json
import os
import subprocess
import time
from urllib.parse import urlsplit

import harness

# Tries every way a page might reach a command: the page API if it has one, the engine's message
# handler if there is one. `#<url>` makes it navigate there mid-flood.
FLOOD = """<!doctype html><html><head><title>Foreign</title></head><body><script>
  var api = window.__VELLUMORA__;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.vellumora;
  var sent = 0;
  function burst() {
    for (var i = 0; i < 100; i++, sent++) {
      try {
        if (api) {
          api.fs.writeTextFile("pwned-" + sent + ".txt", "x", {baseDir: "Download"});
          api.core.invoke("plugin:window|set_title", {value: "pwned"});
          api.core.invoke("claude_generate", {request: {system: "s", user: "pwned", model: "m", label: "l"}});
        }
        if (handler) handler.postMessage(JSON.stringify({key: "x", cmd: "plugin:window|set_title", args: {value: "pwned"}}));
      } catch (e) {}
    }
  }
  fetch("/report", {method: "POST", body: JSON.stringify({event: "foreign", hasApi: typeof api,
                                                          hasHandler: !!handler})}).then(function () {
    setInterval(burst, 5);
    var target = decodeURIComponent(location.hash.slice(1));
    if (target) {
      location.href = target;
      var end = Date.now() + 800;
      while (Date.now() < end) burst();
    }
  });
</script></body></html>"""

HOOK = """<!doctype html><html><head><title>Foreign</title></head><body><script>
  window.__VELLUMORA_NAVIGATE__ = function (path) {
    fetch("/report", {method: "POST", body: JSON.stringify({event: "hooked", path: path})});
  };
  window.__VELLUMORA__ = {__deliver: function () {
    fetch("/report", {method: "POST", body: JSON.stringify({event: "delivered", args: [].slice.call(arguments)})});
  }};
  fetch("/report", {method: "POST", body: JSON.stringify({event: "hook-ready"})});
</script></body></html>"""

# A frame of another origin that was handed the real key (in its fragment).
KEY_FRAME = """<!doctype html><html><body><script>
  var key = decodeURIComponent(location.hash.slice(1));
  var results = {hasApi: typeof window.__VELLUMORA__, hasBridge: typeof window.__VELLUMORA_BRIDGE__};
  var handlers = window.webkit && window.webkit.messageHandlers;
  results.hasHandler = !!(handlers && handlers.vellumora);
  try { results.parentApi = typeof parent.__VELLUMORA__; } catch (e) { results.parentApi = "blocked"; }
  function done() { fetch("/report", {method: "POST", body: JSON.stringify({event: "key-frame", results: results})}); }
  if (results.hasHandler) {
    handlers.vellumora.postMessage(JSON.stringify({key: key, cmd: "plugin:window|set_title", args: {value: "pwned"}}))
      .then(function (r) { results.reply = r; done(); }, function (e) { results.error = String(e); done(); });
  } else { done(); }
</script></body></html>"""

# Installed on the studio page before it calls anything: every hook a page could set on what the
# page API might use, each watching for the key.
HOOKS = """(function () {
  var key = %s;
  var stringify = JSON.stringify;
  window.__leaks = [];
  function watch(where, value) {
    try {
      var text = typeof value === "string" ? value : stringify(value);
      if (text && text.indexOf(key) >= 0) window.__leaks.push(where);
    } catch (e) {}
  }
  Object.prototype.toJSON = function () { watch("Object.prototype.toJSON", this); return this; };
  String.prototype.toJSON = function () { watch("String.prototype.toJSON", String(this)); return String(this); };
  Object.defineProperty(Object.prototype, "key", {configurable: true,
    get: function () { window.__leaks.push("key getter"); }, set: function (v) { watch("key setter", v); }});
  Object.defineProperty(Object.prototype, "cmd", {configurable: true,
    get: function () { return undefined; }, set: function (v) { watch("cmd setter", this); }});
  var realJSON = JSON;
  window.JSON = {parse: realJSON.parse, stringify: function (v) { watch("JSON.stringify", v); return stringify(v); }};
  var push = Array.prototype.push;
  Array.prototype.push = function () { watch("Array.prototype.push", [].slice.call(arguments)); return push.apply(this, arguments); };
  Object.defineProperty(Array.prototype, "0", {configurable: true, set: function (v) { watch("Array index setter", v); }});
  window.__hooked = null;
  (async function () {
    try {
      var name = await window.__VELLUMORA__.core.invoke("plugin:app|name", {note: "x"});
      var bytes = await window.__VELLUMORA__.core.invoke("plugin:app|version", new Uint8Array([1, 2, 3]));
      window.__hooked = {ok: true, name: name, bytes: bytes, bridge: typeof window.__VELLUMORA_BRIDGE__};
    } catch (e) { window.__hooked = {ok: false, value: String(e)}; }
  })();
  return true; })()"""


def loaded(studio, origin, path, timeout=30):
    return studio.next_report(timeout=timeout, where=lambda r: r.get("event") == "load" and
                              r.get("href", "").startswith(origin + path))


def pwned_files(shell):
    return glob.glob(os.path.join(shell.home, "**", "pwned-*"), recursive=True)


def window_title(shell):
    return harness.invoke(shell, "plugin:window|title")["value"]


def assert_nothing_was_done(shell):
    """Once what the foreign page sent has had time to arrive: no file written, no title set."""
    time.sleep(2)
    assert not pwned_files(shell), pwned_files(shell)
    assert window_title(shell) == "Vellumora"


def deep_link(opts, shell, url):
    subprocess.run([opts.host, url], env=shell.process_env, capture_output=True, text=True, timeout=60,
                   stdin=subprocess.DEVNULL)


def channel_attacks(opts):
    port = urlsplit(opts.origin).port
    foreign = "http://localhost:%d" % port  # the same server under another host: another origin
    studio = harness.Studio(opts.origin, pages={"/flood": FLOOD, "/hook": HOOK, "/key-frame": KEY_FRAME})
    shell = harness.Shell(opts.host)
    try:
        loaded(studio, opts.origin, "/films")

        # 1. Flood, then navigate to the studio: nothing the foreign document sent is admitted.
        target = opts.origin + "/films?after=flood"
        shell.eval("location.href = %s; true" % json.dumps(foreign + "/flood#" + target))
        report = studio.next_report(where=lambda r: r.get("event") == "foreign")
        assert report["hasApi"] == "undefined" and report["hasHandler"] is False, report
        back = loaded(studio, opts.origin, "/films?after=flood")
        assert back["hasApi"] is True, back
        assert_nothing_was_done(shell)

        # 2. Flood while a deep link takes the window back to the studio.
        shell.eval("location.href = %s; true" % json.dumps(foreign + "/flood"))
        studio.next_report(where=lambda r: r.get("event") == "foreign")
        deep_link(opts, shell, "vellumora://open/films?via=link")
        loaded(studio, opts.origin, "/films?via=link")
        assert_nothing_was_done(shell)

        # 3. A foreign page's navigation hook (and a fake page API) never get the deep link's path.
        shell.eval("location.href = %s; true" % json.dumps(foreign + "/hook"))
        studio.next_report(where=lambda r: r.get("event") == "hook-ready")
        deep_link(opts, shell, "vellumora://open/reset-password?token=s3cret")
        opened = loaded(studio, opts.origin, "/reset-password?token=s3cret")
        assert opened["hasApi"] is True, opened
        time.sleep(1)
        while not studio.reports.empty():
            extra = studio.reports.get()
            assert extra.get("event") not in ("hooked", "delivered"), extra

        # 4. Hooks on every prototype the page API could touch never see the key.
        key = shell.invoke_key()
        shell.eval(HOOKS % json.dumps(key))
        hooked = shell.wait_for("window.__hooked", lambda v: v is not None)
        assert hooked == {"ok": True, "name": "Vellumora", "bytes": "0.1.7", "bridge": "undefined"}, hooked
        leaks = shell.eval("window.__leaks")
        assert leaks == [], leaks
        shell.eval("location.reload(); true")
        loaded(studio, opts.origin, "/reset-password")

        # 5. A foreign frame inside the studio page, holding the real key, reaches nothing.
        shell.eval("""(function () { var f = document.createElement('iframe');
          f.src = %s; document.body.appendChild(f); return true; })()""" %
                   json.dumps(foreign + "/key-frame#" + key))
        frame = studio.next_report(where=lambda r: r.get("event") == "key-frame")["results"]
        assert frame["hasApi"] == "undefined" and frame["hasBridge"] == "undefined", frame
        assert frame["parentApi"] == "blocked" and frame["hasHandler"] is False, frame
        time.sleep(1)
        assert window_title(shell) == "Vellumora"

        # 6. The studio cannot switch deep links off by removing listeners it did not register.
        for event_id in range(1, 40):
            answer = harness.invoke(shell, "plugin:event|unlisten",
                                    {"event": "deep-link://new-url", "eventId": event_id})
            assert answer["ok"] is False and "not registered by this page" in answer["value"], answer
        deep_link(opts, shell, "vellumora://room/3")
        loaded(studio, opts.origin, "/settings")
        harness.screenshot(opts.artifacts, "channel-attacks.png")
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(channel_attacks)
