#pragma once
// The package's identity, with its semantic version.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace platform {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty: none
  std::string build_metadata;  // empty: none

  bool operator==(const SemanticVersion&) const = default;
  std::string to_string() const;
};

// Semantic Versioning 2.0.0 text: MAJOR.MINOR.PATCH[-PRE][+BUILD], no leading zeros.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageDescription {
  std::string name;
  SemanticVersion version;
  // Constant texts, referenced in place.
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

}  // namespace platform
