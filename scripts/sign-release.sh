#!/usr/bin/env bash
# Packs, signs and describes a release of this machine's platform:
#   ./scripts/sign-release.sh SECRET_KEY BASE_URL [NOTES]
# Builds the release preset (PRESET=... for another), makes the release package
# vellumora-VERSION-PLATFORM.tar.gz, signs it with minisign (prehashed; minisign asks for the key's
# password), and writes latest.json offering it at BASE_URL/<package>. With MANIFEST=path the
# platform is added to that manifest (same version) instead, for releases built on several
# machines. Upload the package first and the manifest last.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SECRET_KEY BASE_URL [NOTES]" >&2; exit 2; }
secret_key=$1 base_url=${2%/} notes=${3:-}
cd "$(dirname "$0")/.."
preset=${PRESET:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target release_package
build_dir=build/"$preset"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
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
