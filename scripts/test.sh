#!/usr/bin/env bash
# Builds and runs every test: unit tests, end-to-end tests on a virtual display with a private
# D-Bus session, then the unit tests again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset unit -j "$jobs"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- ctest --preset e2e

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"
