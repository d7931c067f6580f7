#!/usr/bin/env bash
# Builds Vellumora and starts it. Without a display, it starts on a virtual one, says so, and
# saves a screenshot of the window to build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target vellumora
program=build/release/src/lib/vellumora

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

echo "No display found: starting Vellumora on a virtual display (Xvfb)."
shot=build/screenshot.png
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  "$1" "${@:3}" & pid=$!
  sleep 6
  import -window root "$2" && echo "Screenshot of the window: $2"
  echo "Vellumora is running (pid $pid) on the virtual display; press Ctrl+C to stop."
  wait $pid
' _ "$program" "$shot" "$@"
