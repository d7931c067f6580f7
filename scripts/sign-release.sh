#!/usr/bin/env bash
# Packs, signs and describes a release of this machine's platform:
#   ./scripts/sign-release.sh SECRET_KEY BASE_URL [NOTES]
# Configures and builds the release preset (PRESET=... for another, or BUILD_DIR=... for a build
# folder configured already, used as it is), says which settings the
# build has, makes the release package vellumora-VERSION-PLATFORM.tar.gz (VERSION is the build's
# VELLUMORA_VERSION), signs it with minisign (prehashed; minisign asks for the key's password)
# with the trusted comment "vellumora VERSION PLATFORM", and writes latest.json offering it at
# BASE_URL/<package>. With MANIFEST=path the platform is added to that manifest (same version)
# instead, for releases built on several machines. Upload the package first and the manifest last.
# Settings given on an earlier configure of the preset's folder stay in its cache: read the
# list this prints before publishing.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SECRET_KEY BASE_URL [NOTES]" >&2; exit 2; }
secret_key=$1 base_url=${2%/} notes=${3:-}
cd "$(dirname "$0")/.."
if [ -n "${BUILD_DIR:-}" ]; then
  build_dir=$BUILD_DIR where="the build in $BUILD_DIR"
else
  preset=${PRESET:-release}
  # Configure refuses settings the program would refuse at start.
  cmake --preset "$preset" >/dev/null
  build_dir=build/"$preset" where="preset $preset in build/$preset"  # every preset's binaryDir
fi
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
version=$(setting VELLUMORA_VERSION)
echo "Building $where with:"
for name in VELLUMORA_VERSION CMAKE_BUILD_TYPE VELLUMORA_PRODUCTION_ORIGIN VELLUMORA_UPDATE_HOST \
            VELLUMORA_UPDATE_ALLOW_LOOPBACK_HTTP; do
  printf '  %-38s %s\n' "$name" "$(setting "$name")"
done
printf '  %-38s %s\n' VELLUMORA_UPDATE_PUBKEY "$(setting VELLUMORA_UPDATE_PUBKEY | base64 -d | tail -n 1)"
cmake --build "$build_dir" -j "$(nproc)" --target release_package
package=$(ls -t "$build_dir"/vellumora-"$version"-*.tar.gz | head -n 1)
name=$(basename "$package")
platform=${name#vellumora-"$version"-}
platform=${platform%.tar.gz}

minisign -S -s "$secret_key" -m "$package" -x "$package.minisig" -t "vellumora $version $platform"
manifest=${MANIFEST:-$build_dir/latest.json}
python3 - "$manifest" "$version" "$platform" "$base_url/$name" "$package.minisig" "$notes" <<'PY'
import datetime, json, os, sys
path, version, platform, url, signature_file, notes = sys.argv[1:]
doc = {}
if os.environ.get("MANIFEST") and os.path.exists(path):
    with open(path) as f:
        doc = json.load(f)
    if doc.get("version") != version:
        sys.exit(f"{path} describes version {doc.get('version')}, not {version}")
doc["version"] = version
if notes:
    doc["notes"] = notes
doc.setdefault("pub_date", datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"))
with open(signature_file) as f:
    doc.setdefault("platforms", {})[platform] = {"url": url, "signature": f.read()}
with open(path, "w") as f:
    json.dump(doc, f, indent=2)
    f.write("\n")
PY
echo "package:   $package"
echo "signature: $package.minisig"
echo "manifest:  $manifest"
