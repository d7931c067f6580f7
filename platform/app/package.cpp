/*
 * Parses and prints semantic version text. The parser cuts the build metadata at the first '+'
 * before it looks for a '-', so a dash inside the build part stays there, and then it reads the
 * three dot-separated numbers. One helper checks both identifier lists: every part must be
 * non-empty and made of letters, digits and '-', and leading zeros in numeric parts are forbidden
 * for the pre-release only.
 */
#include "platform/app/package.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform {
namespace {

Error bad(std::string_view text, std::string_view why) {
  return Error{"invalid semantic version \"" + std::string(text) + "\": " + std::string(why),
               "semver"};
}

bool identifier_chars(std::string_view part) {
  return !part.empty() && std::ranges::all_of(part, [](unsigned char c) {
    return std::isalnum(c) || c == '-';
  });
}

// Walks the parts between dots, so an empty part, as in "a..b" or a trailing dot, fails. With the
// flag set, "01" fails while "0" and "0a" pass.
bool dotted_identifiers(std::string_view text, bool numeric_no_leading_zero) {
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    auto part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (!identifier_chars(part)) return false;
    bool numeric = std::ranges::all_of(part, [](unsigned char c) { return std::isdigit(c); });
    if (numeric_no_leading_zero && numeric && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::string SemanticVersion::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // Empty fields add nothing, so printing a version the parser produced and parsing that text
  // again gives an equal version.
  if (!pre_release.empty()) text += "-" + pre_release;
  if (!build_metadata.empty()) text += "+" + build_metadata;
  return text;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view rest = text;
  // For "1.2.3-rc.1+build.5" this takes "build.5", then the dash step takes "rc.1", which leaves
  // "1.2.3" for the numbers.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    version.build_metadata = rest.substr(plus + 1);
    if (!dotted_identifiers(version.build_metadata, false))
      return std::unexpected(bad(text, "bad build metadata"));
    rest = rest.substr(0, plus);
  }
  // The first '-' starts the pre-release, so "1.0.0-alpha-1" has the pre-release "alpha-1".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = rest.substr(dash + 1);
    if (!dotted_identifiers(version.pre_release, true))
      return std::unexpected(bad(text, "bad pre-release"));
    rest = rest.substr(0, dash);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos))
      return std::unexpected(bad(text, "expected MAJOR.MINOR.PATCH"));
    auto part = rest.substr(0, dot);
    if (part.empty() || !std::ranges::all_of(part, [](unsigned char c) { return std::isdigit(c); }))
      return std::unexpected(bad(text, "version numbers must be digits"));
    if (part.size() > 1 && part[0] == '0')
      return std::unexpected(bad(text, "leading zero in a version number"));
    // Digits beyond the 64-bit range make from_chars report an error, which is answered as out of
    // range.
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), *fields[i]);
    if (ec != std::errc{}) return std::unexpected(bad(text, "version number out of range"));
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  }
  return version;
}

}  // namespace platform
