#pragma once
// The update manifest: which version the update endpoint offers, and where each platform's
// package and its signature are.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/updater/version.hpp"

namespace platform::updater {

struct PackageLink {
  std::string url;        // https (see address.hpp)
  std::string signature;  // the text of the package's minisign signature file
};

struct Manifest {
  Version version;
  std::string version_text;  // as the manifest wrote it
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339
  std::string raw_json;                 // the manifest's text, unchanged
  std::map<std::string, PackageLink> platforms;
};

// What `check_manifest` finds when the manifest offers something newer for this platform.
struct Update {
  std::string current_version;
  std::string version;  // the manifest's, without a leading "v"
  std::optional<std::string> pub_date;
  std::optional<std::string> notes;
  std::string raw_json;
  PackageLink package;
};

// This build's key in "platforms": "linux-x86_64", "linux-aarch64", ...
std::string_view platform_key();

// The trusted comment a release's signature carries: "vellumora <version> <platform key>". It is
// signed with the package, so a package cannot be offered as a release it was not made for.
std::string release_comment(std::string_view version, std::string_view platform = platform_key());

// Reads the whole text as one JSON text (a NUL byte is not an end, nothing may follow it) in which
// no object names a member twice. Every malformed or missing member is a failure naming it; an
// absent or null "notes" / "pub_date" is not given.
Result<Manifest> read_manifest(std::string_view text);

// None when the manifest's version is not newer than `current_version` or it has no package
// for `platform`; a malformed manifest or current version is a failure.
Result<std::optional<Update>> check_manifest(std::string_view text, std::string_view current_version,
                                             std::string_view platform = platform_key());

}  // namespace platform::updater
