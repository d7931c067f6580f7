#pragma once
// Semantic versions (semver.org 2.0.0): the manifest's version against the running package's.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::string build;                     // after "+"; plays no part in ordering
};

// "1.2.3", "v1.2.3-rc.1+build.5"; one leading "v" is allowed.
Result<Version> parse_version(std::string_view text);

// Precedence: numbers, then a pre-release sorts before its release, identifier by identifier.
std::strong_ordering compare(const Version& a, const Version& b);

// Without the "v": "1.2.3-rc.1+build.5".
std::string to_string(const Version& version);

}  // namespace platform::updater
