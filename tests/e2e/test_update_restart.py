"""An update as users live it, through the real window: the program is installed with
`cmake --install` into a throw-away prefix (this test host in the program's place, so the page can
be driven) and started through the prefix's launcher link; the studio page checks, installs two
updates one after the other in the same run, and restarts. The restarted program is the version
the installation holds now, and no check offers it again."""
import base64
import json
import os
import shutil
import subprocess
import tempfile

import harness
from test_plugins_updater import UpdateServer, tar_gz

INSTALL = r"""(function () { window.__update = null; (async function () {
  var updater = window.__VELLUMORA__.updater;
  var out = {};
  try {
    var update = await updater.check();
    out.version = update && update.version;
    out.current = update && update.currentVersion;
    out.installed = await updater.downloadAndInstall(update);
  } catch (e) { out.error = String(e); }
  window.__update = out; })(); return true; })()"""

AFTER_RESTART = r"""(function () { window.__after = null; (async function () {
  var out = {};
  try {
    out.version = await window.__VELLUMORA__.core.invoke("plugin:app|version", {});
    out.offered = await window.__VELLUMORA__.updater.check();
  } catch (e) { out.error = String(e); }
  window.__after = out; })(); return true; })()"""


def build_dir(program):
    folder = os.path.dirname(os.path.abspath(program))
    while not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        parent = os.path.dirname(folder)
        assert parent != folder, "no build tree above %s" % program
        folder = parent
    return folder


def cached(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    raise AssertionError("%s is not in the build's cache" % name)


def publish(server, keys, platform_key, version, host):
    """A package of `version`: a program that starts this host reporting that version."""
    program = '#!/bin/sh\nVELLUMORA_E2E_VERSION=%s exec %s "$@"\n' % (version, host)
    package = tar_gz([("lib/vellumora/vellumora", program, 0o755)])
    signed = os.path.join(keys, "package-%s.tar.gz" % version)
    with open(signed, "wb") as f:
        f.write(package)
    subprocess.run(["minisign", "-S", "-s", os.path.join(keys, "update.key"), "-m", signed,
                    "-t", "vellumora %s %s" % (version, platform_key)], check=True, capture_output=True)
    with open(signed + ".minisig") as f:
        signature = f.read()
    path = "/vellumora-%s.tar.gz" % version
    server.files[path] = package
    server.files["/latest.json"] = json.dumps({
        "version": version,
        "platforms": {platform_key: {"url": server.url(path), "signature": signature}},
    }).encode()


def update_restart(opts):
    build = build_dir(opts.program)
    version = cached(build, "VELLUMORA_VERSION")
    work = tempfile.mkdtemp(prefix="vellumora-e2e-restart-")
    keys = os.path.join(work, "keys")
    prefix = os.path.join(work, "prefix")
    os.makedirs(keys)
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
    installed = os.path.join(prefix, "lib/vellumora/vellumora")
    assert os.path.islink(os.path.join(prefix, "lib/vellumora")), os.listdir(os.path.join(prefix, "lib"))
    shutil.copy2(opts.host, os.path.realpath(installed))
    subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(keys, "update.pub"),
                    "-s", os.path.join(keys, "update.key")], check=True, capture_output=True)
    with open(os.path.join(keys, "update.pub"), "rb") as f:
        pubkey = base64.b64encode(f.read()).decode()

    server = UpdateServer()
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(os.path.join(prefix, "bin/vellumora"), env={
        "VELLUMORA_E2E_UPDATE_ENDPOINT": server.url("/latest.json"),
        "VELLUMORA_E2E_UPDATE_PUBKEY": pubkey,
        "VELLUMORA_E2E_UPDATE_INSTALLATION": "running",
    })
    try:
        studio.next_report(where=lambda r: r.get("event") == "load" and r["href"].endswith("/films"))
        machine = os.uname().machine
        platform_key = "linux-" + {"amd64": "x86_64", "arm64": "aarch64"}.get(machine, machine)
        for newer in ("99.0.0", "99.0.1"):
            publish(server, keys, platform_key, newer, opts.host)
            shell.eval(INSTALL)
            out = shell.wait_for("window.__update", lambda v: v is not None)
            # The running version is the build's one version, whatever was installed since.
            assert out == {"version": newer, "current": version, "installed": None}, out
        lib = os.path.join(prefix, "lib")
        live = os.readlink(os.path.join(lib, "vellumora"))
        assert sorted(os.listdir(lib)) == sorted(["vellumora", live]), os.listdir(lib)

        pid = shell.process.pid
        shell.process.stdin.write("eval main (function () { __VELLUMORA__.process.restart(); return 1; })()\n")
        shell.process.stdin.flush()
        studio.next_report(where=lambda r: r.get("event") == "load" and r["href"].endswith("/films"))
        assert shell.process.poll() is None and shell.process.pid == pid
        shell.wait_for("typeof window.__VELLUMORA__", lambda v: v == "object")
        shell.eval(AFTER_RESTART)
        after = shell.wait_for("window.__after", lambda v: v is not None)
        assert after == {"version": "99.0.1", "offered": None}, after
    finally:
        shell.close()
        studio.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    harness.run(update_restart)
