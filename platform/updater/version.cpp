/*
 * Parses and orders semantic versions. parse_version works from the right. It drops one leading
 * "v", takes everything after the first "+" as build metadata, then everything after the first "-"
 * of what remains as dot-separated pre-release identifiers, and requires exactly three numeric
 * core fields. compare orders by the core numbers, then by pre-release presence, then identifier
 * by identifier through compare_identifiers. to_string rebuilds the text without the "v".
 */
#include "platform/updater/version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace platform::updater {
namespace {

bool is_digits(std::string_view s) {
  // An empty string is not a number, so an empty identifier never counts as numeric.
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Numbers have no leading zero and must fit 64 bits.
bool read_number(std::string_view s, std::uint64_t& out) {
  // "0" alone is accepted and "01" is rejected. from_chars fails on values above 2^64 - 1, so
  // "18446744073709551616" is refused.
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Every separator yields a part, so "a..b" gives "a", "", "b" and an empty input gives one empty
// part. Callers reject those empty parts, which makes "1.2.3-" and "1.2.3+" invalid.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_num = is_digits(a), b_num = is_digits(b);
  if (a_num && b_num) {
    // Numeric identifiers have no leading zeros, so length decides before the digits do.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric identifier sorts below an alphanumeric one: "1" < "alpha".
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  // Plain byte order, so "RC" < "rc" and "alpha" < "beta".
  return a.compare(b) <=> 0;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  const auto invalid = [&] { return fail("not a semantic version: \"" + std::string(text) + "\"", "updater"); };
  std::string_view rest = text;
  if (rest.starts_with('v')) rest.remove_prefix(1);
  Version v;
  // Build metadata is split off first. A "-" inside it, as in "1.0.0+build-1", is then never
  // mistaken for a pre-release dash. Build identifiers may have leading zeros.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    std::string_view build = rest.substr(plus + 1);
    if (!std::ranges::all_of(split(build, '.'), is_identifier)) return invalid();
    v.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (std::string_view id : split(rest.substr(dash + 1), '.')) {
      // Numeric pre-release identifiers may not have a leading zero: "rc.01" fails, while "0a" is
      // alphanumeric and passes.
      if (!is_identifier(id) || (is_digits(id) && id.size() > 1 && id[0] == '0')) return invalid();
      v.pre_release.emplace_back(id);
    }
    rest = rest.substr(0, dash);
  }
  const auto core = split(rest, '.');
  if (core.size() != 3 || !read_number(core[0], v.major) || !read_number(core[1], v.minor) ||
      !read_number(core[2], v.patch))
    return invalid();
  return v;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // With equal cores, the side without a pre-release is greater: for "1.0.0-rc.1" against "1.0.0",
  // false <=> true gives less.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() <=> b.pre_release.empty();
  const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  // When all shared identifiers are equal, the longer list wins: "rc" < "rc.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

std::string to_string(const Version& v) {
  std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  for (std::size_t i = 0; i < v.pre_release.size(); ++i) s += (i == 0 ? "-" : ".") + v.pre_release[i];
  if (!v.build.empty()) s += "+" + v.build;
  return s;
}

}  // namespace platform::updater
