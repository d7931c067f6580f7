#!/usr/bin/env python3
"""Fails when an #include crosses the rings the wrong way: the program (config/, src/, shell/) may
include the platform; a backend (platform/gtk/, platform/headless/) may include the platform;
the platform outside its backends includes neither the program nor a backend, and its headers
include no toolkit header. The owners of GLib values (platform/glib/) include GLib and nothing
of the toolkits above it; outside the backends only source files include them, so GLib never
reaches a public header. The application's state is the framework's own: outside the
application, its channel and its facilities only the headless backend's test driver includes it.
Plugins reach the application through their context and what their commands receive: neither the
state, nor the whole configuration, nor the builder that holds it."""
import os
import re
import sys

PROGRAM = ("config/", "src/", "shell/")
BACKENDS = ("platform/gtk/", "platform/headless/")
TOOLKIT = re.compile(r"<(gtk|gdk|glib|gio|webkit|jsc|libsoup)[/-]|<glib\.h>|<glib-object\.h>|<gio/")
GLIB = re.compile(r"<glib[/-]|<glib\.h>|<glib-object\.h>|<gobject/|<gio/")
GLIB_OWNERS = "platform/glib/"
STATE = "platform/app/state.hpp"
STATE_OWNERS = ("platform/app/", "platform/channel/", "platform/facilities/", "platform/headless/test_app.hpp")
PLUGINS = "platform/plugins/"
APP_INTERNALS = ("platform/app/configuration.hpp", "platform/app/builder.hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def ring(path):
    if path.startswith(PROGRAM):
        return "program"
    if path.startswith(BACKENDS):
        return "backend"
    if path.startswith("platform/"):
        return "platform"
    return None


def violations(root):
    for top in ("config", "src", "shell", "platform"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".cpp", ".hpp", ".h", ".hpp.in")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                here = ring(path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        quote, target = match.groups()
                        where = "%s:%d: %s" % (path, number, line.strip())
                        if quote == '"':
                            there = ring(target)
                            if target == STATE and not path.startswith(STATE_OWNERS):
                                yield where + " (only the framework itself uses the application's state)"
                            elif path.startswith(PLUGINS) and target in APP_INTERNALS:
                                yield where + " (a plugin reaches the application through its context)"
                            elif here == "platform" and there in ("program", "backend"):
                                yield where + " (the platform includes the %s)" % there
                            elif (here == "platform" and path.endswith(".hpp") and target.startswith(GLIB_OWNERS)
                                  and not path.startswith(GLIB_OWNERS)):
                                yield where + " (a platform header carries GLib)"
                            elif here == "backend" and there == "program":
                                yield where + " (a backend includes the program)"
                            elif here == "program" and there == "backend":
                                yield where + " (the program includes a backend)"
                        elif here == "platform" and path.endswith(".hpp") and TOOLKIT.match("<" + target):
                            if not (path.startswith(GLIB_OWNERS) and GLIB.match("<" + target)):
                                yield where + " (a platform header includes a toolkit header)"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    found = list(violations(os.path.abspath(root)))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
