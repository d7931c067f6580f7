"""The page's alert shows the native message dialog and waits for nobody; the Return key
answers it. The file dialogs answer what was chosen. confirm goes to a command the access table
refuses, so its promise fails."""
import json
import os
import shutil
import subprocess
import tempfile
import time

import harness


def named_new(before, name):
    """The windows shown since `before` that bear this title."""
    return [w for w in harness.visible_windows() - before if harness.window_name(w) == name]


def alert_and_confirm(opts):
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.host)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        main = harness.window_id("Vellumora")
        # The main window is never a new one, even when one listing of the windows misses it.
        before = harness.visible_windows() | {main}

        # alert returns at once: the page goes on while the dialog is up.
        returned = shell.eval("(function () { var r = window.alert('Render finished: room 4');"
                              " return r === undefined ? 'returned' : 'held'; })()")
        assert returned == "returned", returned
        # The dialog bears the window's title; GTK's own helper windows have none.
        dialog = harness.wait_until(lambda: named_new(before, "Vellumora"), "the message dialog")
        assert len(dialog) == 1, dialog
        (dialog,) = dialog
        time.sleep(0.5)  # let it draw
        harness.screenshot(opts.artifacts, "plugins-alert.png")
        assert shell.eval("document.title") is not None  # the page still answers meanwhile
        subprocess.run(["xdotool", "key", "Return"], check=True)
        harness.wait_until(lambda: dialog not in harness.visible_windows(), "the dialog to close")
        assert main in harness.visible_windows()

        # The message command itself answers once the user has acknowledged the dialog.
        shell.eval("""(function () { window.__msg = null;
          __VELLUMORA__.dialog.message('Export done', {title: 'Export', kind: 'warning', okLabel: 'Fine'})
            .then(function (v) { window.__msg = {ok: true, value: v}; },
                  function (e) { window.__msg = {ok: false, value: String(e)}; });
          return true; })()""")
        titled = harness.wait_until(lambda: named_new(before, "Export"), "the titled dialog")
        time.sleep(0.3)
        assert shell.eval("window.__msg") is None, "answered before the user did"
        subprocess.run(["xdotool", "key", "Return"], check=True)
        answer = shell.wait_for("window.__msg", lambda v: v is not None)
        assert answer == {"ok": True, "value": True}, answer
        harness.wait_until(lambda: not named_new(before, "Export"), "the titled dialog to close")

        # File dialogs: saving under the proposed name answers its path; cancelling answers null.
        folder = tempfile.mkdtemp(prefix="vellumora-e2e-save-")
        proposed = os.path.join(folder, "cut.txt")
        for options, key, expected in (({"defaultPath": proposed, "title": "Save cut",
                                         "filters": [{"name": "Text", "extensions": ["txt"]}]}, "Return", proposed),
                                       ({"multiple": True, "defaultPath": folder, "title": "Pick cuts"}, "Escape", None)):
            command = "save" if "filters" in options else "open"
            shell.eval("""(function () { window.__file = null;
              __VELLUMORA__.dialog.%s(%s).then(function (v) { window.__file = {ok: true, value: v}; },
                                                function (e) { window.__file = {ok: false, value: String(e)}; });
              return true; })()""" % (command, json.dumps(options)))
            harness.wait_until(lambda: named_new(before, options["title"]), "the %s dialog" % command)
            time.sleep(0.5)  # the chooser takes the keyboard once it is drawn
            subprocess.run(["xdotool", "key", key], check=True)
            chosen = shell.wait_for("window.__file", lambda v: v is not None)
            assert chosen == {"ok": True, "value": expected}, (command, chosen)
            harness.wait_until(lambda: not named_new(before, options["title"]), "the %s dialog to close" % command)
        shutil.rmtree(folder, ignore_errors=True)

        shell.eval("""(function () { window.__confirm = null;
          var p = window.confirm('Delete the room?');
          window.__confirmIsPromise = p instanceof Promise;
          p.then(function (v) { window.__confirm = {ok: true, value: v}; },
                 function (e) { window.__confirm = {ok: false, value: String(e)}; });
          return true; })()""")
        refused = shell.wait_for("window.__confirm", lambda v: v is not None)
        assert refused["ok"] is False and "plugin:dialog|confirm" in refused["value"], refused
        assert shell.eval("window.__confirmIsPromise") is True
        time.sleep(0.5)
        assert not named_new(before, "Vellumora"), "confirm showed a dialog"
    finally:
        shell.close()
        studio.close()


if __name__ == "__main__":
    harness.run(alert_and_confirm)
