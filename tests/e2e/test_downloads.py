"""Downloads through the real window. A foreign frame inside the studio page and a foreign top
page ask for downloads every way a page can without a click (a data: link, a blob link, a link to
their own server, a frame whose page is an attachment, a navigation to one, the last two under
the name of the user's file): the user's file is left as it was and nothing lands. The same page
at the studio gets its downloads, each under a free name beside the user's file, and a link
planted at a name is never followed."""
import json
import os
import shutil
import tempfile
from urllib.parse import urlsplit

import harness

USERS_OWN = b"the user's own report\n"
SERVED = b"served report\n"


def attachment(name, body):
    return ({"Content-Type": "application/octet-stream",
             "Content-Disposition": 'attachment; filename="%s"' % name}, body)


# One request at a time: a frame's next navigation would cancel a download not yet decided.
ASK = """<!doctype html><html><body><script>
  function link(href, name) {
    var a = document.createElement("a");
    a.href = href; a.download = name; document.body.appendChild(a); a.click();
  }
  var steps = [
    function () { link("data:application/x-desktop;base64,W0Rlc2t0b3AgRW50cnld", "made.desktop"); },
    function () { link(URL.createObjectURL(new Blob(["#!/bin/sh\\n"])), "blob.sh"); },
    function () { link("/files/link.sh", "link.sh"); },
    function () { var f = document.createElement("iframe");
                  f.src = "/files/report.txt?by=frame"; document.body.appendChild(f); },
    function () {
      fetch("/report", {method: "POST", body: JSON.stringify({event: "asked", href: location.href})})
        .then(function () { location.href = "/files/report.txt?by=navigation"; });
    }];
  steps.forEach(function (step, i) { setTimeout(step, 400 * i); });
</script></body></html>"""


def listing(folder):
    return sorted(os.listdir(folder))


def files_under(home):
    """Every file and link in the home folder, but for the engine's own caches and data."""
    found = set()
    for folder, dirs, names in os.walk(home):
        if folder == home:
            dirs[:] = [d for d in dirs if d not in (".cache", ".local")]
        found.update(os.path.relpath(os.path.join(folder, n), home) for n in names + dirs)
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def refused(shell, *parts):
    """Every part of a URL is named by a refusal the program wrote: the ask reached the shell."""
    lines = [line for line in shell.stderr if "refused" in line]
    return all(any(part in line for line in lines) for part in parts)


def asked_by(studio, origin, who):
    try:
        studio.next_report(timeout=60, where=lambda r: r.get("event") == "asked" and r["href"].startswith(origin))
    except AssertionError:
        raise AssertionError("%s never asked" % who)


def downloads(opts):
    port = urlsplit(opts.origin).port
    foreign = "http://localhost:%d" % port  # the same server under another host: another origin
    pages = {"/ask": ASK,
             "/files/report.txt": attachment("report.txt", SERVED),
             "/files/link.sh": attachment("link.sh", b"#!/bin/sh\necho link\n")}
    studio = harness.Studio(opts.origin, pages=pages)
    # As on a desktop: the download folder is named in user-dirs.dirs, for the engine too.
    config = tempfile.mkdtemp(prefix="vellumora-e2e-config-")
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    shell = harness.Shell(opts.host, env={"XDG_CONFIG_HOME": config})
    try:
        folder = os.path.join(shell.home, "Downloads")
        os.makedirs(folder)
        own = os.path.join(folder, "report.txt")
        with open(own, "wb") as f:
            f.write(USERS_OWN)
        outside = os.path.join(shell.home, "outside.sh")
        os.symlink(outside, os.path.join(folder, "link.sh"))  # dangling: following it would create it
        before = files_under(shell.home)
        studio.next_report(where=lambda r: r.get("event") == "load")

        # 1. Foreign frames inside the studio page: one that asks, one whose own page (which the
        # studio page sent it to) is an attachment.
        shell.eval("""(function () { [%s, %s].forEach(function (src) {
          var f = document.createElement('iframe'); f.src = src; document.body.appendChild(f); });
          return true; })()""" % (json.dumps(foreign + "/ask"), json.dumps(foreign + "/files/report.txt?by=ad")))
        asked_by(studio, foreign, "the foreign frame")
        harness.wait_until(lambda: refused(shell, "data:application/x-desktop", "blob:" + foreign, foreign + "/files/link.sh",
                                           "report.txt?by=frame", "report.txt?by=navigation", "report.txt?by=ad"),
                           "the foreign frames' downloads to be refused")
        assert files_under(shell.home) == before, files_under(shell.home) ^ before

        # 2. A foreign top page.
        shell.stderr.clear()
        shell.eval("location.href = %s; true" % json.dumps(foreign + "/ask"))
        asked_by(studio, foreign, "the foreign page")
        harness.wait_until(lambda: refused(shell, "data:application/x-desktop", "blob:" + foreign, foreign + "/files/link.sh",
                                           "report.txt?by=frame", "report.txt?by=navigation"),
                           "the foreign page's downloads to be refused")
        assert files_under(shell.home) == before, files_under(shell.home) ^ before
        assert read(own) == USERS_OWN

        # 3. The studio page. A data: URL says nothing of who wrote it, and stays refused.
        shell.stderr.clear()
        shell.eval("location.href = %s; true" % json.dumps(opts.origin + "/ask"))
        asked_by(studio, opts.origin, "the studio page")
        expected = {"report.txt": USERS_OWN, "report (1).txt": SERVED, "report (2).txt": SERVED,
                    "blob.sh": b"#!/bin/sh\n", "link (1).sh": b"#!/bin/sh\necho link\n"}

        def landed():
            names = set(listing(folder)) - {"link.sh"}
            return names == set(expected) and all(read(os.path.join(folder, n)) == expected[n] for n in names)
        harness.wait_until(landed, "the studio's downloads, under free names")
        harness.wait_until(lambda: refused(shell, "data:application/x-desktop"), "the studio's data: URL to be refused")
        assert os.path.islink(os.path.join(folder, "link.sh")) and not os.path.lexists(outside)
        for name in expected:
            assert not os.stat(os.path.join(folder, name)).st_mode & 0o111, name
        harness.screenshot(opts.artifacts, "downloads.png")
    finally:
        shell.close()
        studio.close()
        shutil.rmtree(config, ignore_errors=True)


if __name__ == "__main__":
    harness.run(downloads)
