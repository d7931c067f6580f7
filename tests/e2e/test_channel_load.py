"""Page commands under load through the real window: calls sent without awaiting reach their
handlers in the order the page sent them, whatever their size, and a flood of large payloads
under a low limit of open files gets its answers while the page goes on answering."""
import os

import harness

# Each pair writes the same file twice without awaiting the first: the second must win.
IN_ORDER = r"""(function () { window.__order = null; (async function () {
  var fs = window.__VELLUMORA__.fs, opts = {baseDir: "Download"};
  var big = new Uint8Array(300000).fill(66);
  var calls = [
    fs.writeFile("bytes.bin", big, opts), fs.writeFile("bytes.bin", new Uint8Array([1, 2, 3]), opts),
    fs.writeTextFile("text.txt", "x".repeat(1 << 20), opts), fs.writeTextFile("text.txt", "later", opts),
    fs.writeFile("mixed.bin", new Uint8Array(1 << 20), opts), fs.writeTextFile("mixed.bin", "small", opts),
  ];
  var out = {};
  try { await Promise.all(calls); out.ok = true; } catch (e) { out.error = String(e); }
  window.__order = out; })(); return true; })()"""

# 3,000 payloads of 64 KiB at once, each large enough to travel as a memory file.
FLOOD = r"""(function () { window.__flood = null; (async function () {
  var fs = window.__VELLUMORA__.fs, calls = [];
  for (var i = 0; i < 3000; i++)
    calls.push(fs.writeFile("flood-" + (i % 10) + ".bin", new Uint8Array(65536).fill(i & 255), {baseDir: "Download"}));
  var answered = await Promise.allSettled(calls);
  window.__flood = {
    ok: answered.filter(function (a) { return a.status === "fulfilled"; }).length,
    refused: answered.filter(function (a) { return a.status === "rejected"; }).map(function (a) { return String(a.reason); })
  }; })(); return true; })()"""


def channel_load(opts):
    studio = harness.Studio(opts.origin)
    # Soft and hard limit alike, so the program cannot raise its way out of it.
    shell = harness.Shell("prlimit", ["--nofile=1024:1024", opts.host])
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        downloads = os.path.join(shell.home, "Downloads")
        os.makedirs(downloads, exist_ok=True)

        shell.eval(IN_ORDER)
        out = shell.wait_for("window.__order", lambda v: v is not None, timeout=60)
        assert out == {"ok": True}, out
        for name, last in (("bytes.bin", bytes([1, 2, 3])), ("text.txt", b"later"), ("mixed.bin", b"small")):
            with open(os.path.join(downloads, name), "rb") as f:
                assert f.read() == last, name

        shell.eval(FLOOD)
        flood = shell.wait_for("window.__flood", lambda v: v is not None, timeout=180, interval=1)
        assert flood["ok"] + len(flood["refused"]) == 3000, flood
        assert flood["ok"] == 3000, flood["refused"][:3]
        # The page lives on and still answers.
        assert harness.invoke(shell, "plugin:app|name") == {"ok": True, "value": "Vellumora"}
        assert shell.process.poll() is None
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(channel_load)
