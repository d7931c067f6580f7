"""The updater through the real window: the studio page checks a stand-in update server on
loopback, downloads the signed package with progress and installs it into a throw-away
installation (never the build tree); a package that does not match its signature is refused
and leaves the installation as it was."""
import base64
import io
import json
import os
import platform
import shutil
import subprocess
import tarfile
import tempfile
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import harness

NEWER = "99.0.0"

UPDATE = r"""(function () { window.__update = null; (async function () {
  var updater = window.__VELLUMORA__.updater;
  var out = {events: []};
  try {
    var update = await updater.check();
    out.version = update && update.version;
    out.current = update && update.currentVersion;
    await updater.download(update, function (e) { out.events.push(e); });
    out.installed = await updater.install(update);
  } catch (e) { out.error = String(e); }
  window.__update = out; })(); return true; })()"""

TAMPERED = r"""(function () { window.__update = null; (async function () {
  var updater = window.__VELLUMORA__.updater;
  var out = {};
  try {
    var update = await updater.check();
    try { await updater.downloadAndInstall(update); out.installed = true; }
    catch (e) { out.refused = String(e); }
    try { await updater.install(update); out.installedAfter = true; }
    catch (e) { out.refusedAfter = String(e); }
  } catch (e) { out.error = String(e); }
  window.__update = out; })(); return true; })()"""


def tar_gz(entries):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w:gz") as archive:
        for name, text, mode in entries:
            info = tarfile.TarInfo(name)
            if mode is None:
                info.type, info.linkname = tarfile.SYMTYPE, text
            else:
                body = text.encode()
                info.size, info.mode = len(body), mode
            archive.addfile(info, None if mode is None else io.BytesIO(text.encode()))
    return data.getvalue()


def package(version):
    return tar_gz([
        ("bin/vellumora", "../lib/vellumora/vellumora", None),
        ("lib/vellumora/vellumora", '#!/bin/sh\necho "vellumora %s"\n' % version, 0o755),
    ])


class UpdateServer:
    """Serves the manifest and the package on loopback."""

    def __init__(self):
        self.files = {}
        files = self.files

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                body = files.get(self.path)
                self.send_response(200 if body is not None else 404)
                self.send_header("Content-Length", str(len(body or b"")))
                self.end_headers()
                self.wfile.write(body or b"")

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.server.server_address[1], path)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def publish(server, keys, served, signed):
    signed_file = os.path.join(keys, "package.tar.gz")
    with open(signed_file, "wb") as f:
        f.write(signed)
    machine = {"amd64": "x86_64", "arm64": "aarch64"}.get(platform.machine(), platform.machine())
    subprocess.run(["minisign", "-S", "-s", os.path.join(keys, "update.key"), "-m", signed_file,
                    "-t", "vellumora %s linux-%s" % (NEWER, machine)], check=True, capture_output=True)
    with open(signed_file + ".minisig") as f:
        signature = f.read()
    server.files["/vellumora.tar.gz"] = served
    server.files["/latest.json"] = json.dumps({
        "version": NEWER, "pub_date": "2026-12-16T09:30:00Z", "notes": "e2e",
        "platforms": {"linux-" + machine: {"url": server.url("/vellumora.tar.gz"), "signature": signature}},
    }).encode()


def run_installed(prefix):
    done = subprocess.run([os.path.join(prefix, "bin/vellumora")], capture_output=True, text=True)
    return done.stdout


def plugins_updater(opts):
    work = tempfile.mkdtemp(prefix="vellumora-e2e-update-")
    keys = os.path.join(work, "keys")
    prefix = os.path.join(work, "prefix")
    os.makedirs(keys)
    os.makedirs(os.path.join(prefix, "lib/vellumora"))
    os.makedirs(os.path.join(prefix, "bin"))
    with open(os.path.join(prefix, "lib/vellumora/vellumora"), "w") as f:
        f.write('#!/bin/sh\necho "vellumora old"\n')
    os.chmod(os.path.join(prefix, "lib/vellumora/vellumora"), 0o755)
    os.symlink("../lib/vellumora/vellumora", os.path.join(prefix, "bin/vellumora"))
    subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(keys, "update.pub"),
                    "-s", os.path.join(keys, "update.key")], check=True, capture_output=True)
    with open(os.path.join(keys, "update.pub"), "rb") as f:
        pubkey = base64.b64encode(f.read()).decode()

    server = UpdateServer()
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.host, env={
        "VELLUMORA_E2E_UPDATE_ENDPOINT": server.url("/latest.json"),
        "VELLUMORA_E2E_UPDATE_PUBKEY": pubkey,
        "VELLUMORA_E2E_UPDATE_INSTALLATION": os.path.join(prefix, "lib/vellumora"),
    })
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        good = package(NEWER)
        tampered = bytearray(good)
        tampered[len(tampered) // 2] ^= 1
        publish(server, keys, bytes(tampered), good)
        shell.eval(TAMPERED)
        out = shell.wait_for("window.__update", lambda v: v is not None)
        assert "error" not in out and "installed" not in out and "installedAfter" not in out, out
        assert "download_and_install" in out["refused"] and "does not match" in out["refused"], out
        assert "has not been downloaded" in out["refusedAfter"], out
        assert run_installed(prefix) == "vellumora old\n"

        publish(server, keys, good, good)
        shell.eval(UPDATE)
        out = shell.wait_for("window.__update", lambda v: v is not None)
        assert "error" not in out, out
        assert out["version"] == NEWER and out["current"], out
        events = out["events"]
        assert events[0] == {"event": "Started", "data": {"contentLength": len(good)}}, events
        assert events[-1] == {"event": "Finished"}, events
        assert sum(e["data"]["chunkLength"] for e in events[1:-1]) == len(good), events
        assert out["installed"] is None, out
        assert run_installed(prefix) == "vellumora %s\n" % NEWER
    finally:
        shell.close()
        studio.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    harness.run(plugins_updater)
