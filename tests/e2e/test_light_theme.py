"""The window stays light when the desktop asks for dark: the page's media query and the menu
bar's colours, under GTK_THEME and under the desktop's GTK settings."""
import os
import shutil
import subprocess
import tempfile

import harness

SCHEME = ("JSON.stringify([matchMedia('(prefers-color-scheme: dark)').matches,"
          " matchMedia('(prefers-color-scheme: light)').matches])")


def luminance_range(wid, geometry):
    """The darkest and the lightest grey level (0-255) in a region of the window."""
    out = subprocess.run(["import", "-window", wid, "-crop", geometry, "-colorspace", "Gray",
                          "-format", "%[fx:int(255*minima)] %[fx:int(255*maxima)]", "info:"],
                         capture_output=True, text=True, check=True).stdout.split()
    return int(out[0]), int(out[1])


def check_light(opts, env, name):
    studio = harness.Studio(opts.origin)
    shell = harness.Shell(opts.host, env=env)
    try:
        studio.next_report(where=lambda r: r.get("event") == "load")
        assert shell.eval(SCHEME) == "[false,true]", (name, shell.eval(SCHEME))
        wid = harness.window_id("Vellumora")
        harness.screenshot(opts.artifacts, "light-under-%s.png" % name)
        # The menu bar: a light strip right of its labels, and dark text in "Vellumora".
        bar, _ = luminance_range(wid, "300x16+600+2")
        text, _ = luminance_range(wid, "70x20+0+0")
        assert bar >= 200, (name, bar)
        assert text <= 100, (name, text)
    finally:
        shell.close()
        studio.close()


def stays_light(opts):
    check_light(opts, {"GTK_THEME": "Adwaita:dark"}, "gtk-theme")
    config = tempfile.mkdtemp(prefix="vellumora-dark-")
    try:
        os.makedirs(os.path.join(config, "gtk-4.0"))
        with open(os.path.join(config, "gtk-4.0", "settings.ini"), "w") as ini:
            ini.write("[Settings]\ngtk-application-prefer-dark-theme=1\ngtk-theme-name=Adwaita-dark\n")
        check_light(opts, {"XDG_CONFIG_HOME": config}, "settings")
    finally:
        shutil.rmtree(config, ignore_errors=True)


if __name__ == "__main__":
    harness.run(stays_light)
