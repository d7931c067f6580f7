#!/usr/bin/env bash
# Installs the Debian packages Vellumora builds, tests and runs on. Quick when all are present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev libx11-dev nlohmann-json3-dev libbrotli-dev libicu-dev libre2-dev
  libsoup-3.0-dev libsodium-dev libarchive-dev glib-networking ca-certificates openssl
  googletest libgmock-dev libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils dbus dbus-x11 xdotool imagemagick python3 minisign
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
