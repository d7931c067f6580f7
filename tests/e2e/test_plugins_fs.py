"""The file plugin through the real window: bytes written from typed arrays and buffers travel as
bytes and arrive exactly (large ones too, which travel as a memory file), arrays of numbers still
work, and the scope still decides."""
import os

import harness

WRITE = r"""(function () { window.__fs = null; (async function () {
  var fs = window.__VELLUMORA__.fs;
  var all = new Uint8Array(256);
  for (var i = 0; i < 256; i++) all[i] = i;
  var out = {};
  try {
    await fs.writeFile("all.bin", all, {baseDir: "Download"});
    await fs.writeFile("view.bin", all.subarray(10, 14), {baseDir: "Download"});
    await fs.writeFile("buffer.bin", all.buffer.slice(250), {baseDir: "Download"});
    await fs.writeFile("numbers.bin", [1, 2, 3], {baseDir: "Download"});
    var large = new Uint8Array(300000);
    for (var j = 0; j < large.length; j++) large[j] = (j * 7) & 255;
    await fs.writeFile("large.bin", large.subarray(1), {baseDir: "Download"});
    await fs.writeTextFile("large.txt", "\u00e9\u{1F3AC}x".repeat(40000), {baseDir: "Download"});
    try { await fs.writeFile("/etc/vellumora-e2e.bin", all); out.outside = "written"; }
    catch (e) { out.outside = String(e); }
  } catch (e) { out.error = String(e); }
  window.__fs = out; })(); return true; })()"""


def plugins_fs(opts):
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.host)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        downloads = os.path.join(shell.home, "Downloads")
        os.makedirs(downloads, exist_ok=True)
        shell.eval(WRITE)
        out = shell.wait_for("window.__fs", lambda v: v is not None)
        assert "error" not in out, out
        assert out["outside"] != "written" and "write_file" in out["outside"], out

        def read(name):
            with open(os.path.join(downloads, name), "rb") as f:
                return f.read()
        assert read("all.bin") == bytes(range(256))
        assert read("view.bin") == bytes([10, 11, 12, 13])
        assert read("buffer.bin") == bytes([250, 251, 252, 253, 254, 255])
        assert read("numbers.bin") == bytes([1, 2, 3])
        assert read("large.bin") == bytes((j * 7) & 255 for j in range(1, 300000))
        assert read("large.txt") == ("\u00e9\U0001F3ACx" * 40000).encode()
        assert not os.path.exists("/etc/vellumora-e2e.bin")
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(plugins_fs)
