"""A release made the way the README says, from the build's one version: scripts/sign-release.sh
on this build names the package, signs its trusted comment and writes the manifest's version
from VELLUMORA_VERSION; the package holds lib/vellumora/ as a folder with the program, and
nothing in it is writable by group or others.
    check_release.py SOURCE_DIR BUILD_DIR PLATFORM_KEY"""
import json
import os
import subprocess
import sys
import tarfile
import tempfile


def main(source, build, platform):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        values = dict(line.rstrip("\n").split("=", 1) for line in cache if "=" in line and not line.startswith(("#", "//")))
    version = {key.split(":")[0]: value for key, value in values.items()}["VELLUMORA_VERSION"]
    with tempfile.TemporaryDirectory(prefix="vellumora-release-") as work:
        key = os.path.join(work, "release.key")
        subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(work, "release.pub"), "-s", key],
                       check=True, capture_output=True)
        manifest = os.path.join(work, "latest.json")
        env = dict(os.environ, BUILD_DIR=build, MANIFEST=manifest)
        done = subprocess.run([os.path.join(source, "scripts/sign-release.sh"), key, "https://updates.example/d/"],
                              env=env, capture_output=True, text=True)
        assert done.returncode == 0, done.stdout + done.stderr
        # It says what it builds with.
        assert "VELLUMORA_VERSION" in done.stdout and version in done.stdout, done.stdout
        assert "VELLUMORA_UPDATE_HOST" in done.stdout, done.stdout

        name = "vellumora-%s-%s.tar.gz" % (version, platform)
        package = os.path.join(build, name)
        with open(package + ".minisig") as f:
            lines = f.read().splitlines()
        assert lines[2] == "trusted comment: vellumora %s %s" % (version, platform), lines
        with open(manifest) as f:
            doc = json.load(f)
        assert doc["version"] == version, doc
        assert doc["platforms"][platform]["url"] == "https://updates.example/d/" + name, doc

        with tarfile.open(package) as archive:
            members = {m.name.lstrip("./"): m for m in archive.getmembers()}
        assert members["lib/vellumora"].isdir(), members["lib/vellumora"].type
        assert members["lib/vellumora/vellumora"].isfile()
        assert members["bin/vellumora"].issym()
        writable = [n for n, m in members.items() if not m.issym() and m.mode & 0o022]
        assert not writable, writable
        for leftover in (package, package + ".minisig"):
            os.remove(leftover)


if __name__ == "__main__":
    main(*sys.argv[1:])
