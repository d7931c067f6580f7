#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default 60 s):
# the URL parser, the URL Pattern compiler and matcher, the shell's parsers of page input, the
# generation request decoder, and the updater's manifest and signature-file readers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
command -v clang++-16 >/dev/null || { sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo);
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq clang-16 libclang-rt-16-dev; }
seconds=${1:-60}
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
for target in fuzz_url fuzz_urlpattern fuzz_shell fuzz_claude_request fuzz_update_manifest fuzz_update_signature; do
  binary=$(find build/fuzz -type f -name "$target" -perm -u+x | head -n 1)
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  "$binary" -max_total_time="$seconds" -timeout=10 "$corpus"
done
