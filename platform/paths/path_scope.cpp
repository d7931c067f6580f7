/*
 * Turns JSON scope patterns into ScopeEntry values, each holding a canonical folder and a reach,
 * and tests paths against them. Compiling resolves a leading path variable with base_directory and
 * passes the folder through canonical_path. Matching is plain text comparison, so a tested path
 * must be canonicalised the same way.
 */
#include "platform/paths/path_scope.hpp"

#include <algorithm>

#include "platform/paths/base_directory.hpp"
#include "platform/paths/canonical_path.hpp"
#include "platform/paths/path_text.hpp"

namespace platform::paths {
namespace {

// Accepts a bare string or an object whose "path" member is a string. The view points into the
// JSON value, which must outlive it.
Result<std::string_view> pattern_text(const Json& value) {
  if (value.is_string()) return std::string_view(value.get_ref<const std::string&>());
  if (value.is_object()) {
    auto path = value.find("path");
    if (path != value.end() && path->is_string()) return std::string_view(path->get_ref<const std::string&>());
  }
  return fail("scope entry " + value.dump() + " is not {\"path\": text}", "paths");
}

Error bad_pattern(std::string_view text, std::string_view why) {
  return Error{"scope pattern \"" + std::string(text) + "\" " + std::string(why), "paths"};
}

}  // namespace

Result<ScopeEntry> compile_entry(const Json& value, std::string_view app_identifier) {
  auto text = pattern_text(value);
  if (!text) return std::unexpected(text.error());
  std::string_view rest = *text;
  ScopeEntry entry;
  if (rest.ends_with("/**")) {
    entry.reach = Reach::descendants;
    rest.remove_suffix(3);
  } else if (rest.ends_with("/*")) {
    entry.reach = Reach::children;
    rest.remove_suffix(2);
  }
  if (rest.empty() && entry.reach != Reach::itself) rest = "/";  // "/**", "/*"
  std::string folder;
  if (rest.starts_with('$')) {
    std::string_view variable = rest.substr(0, rest.find('/'));
    auto base = base_from_variable(variable);
    if (!base) return std::unexpected(bad_pattern(*text, "names no base directory"));
    auto dir = base_directory(*base, app_identifier);
    if (!dir) return std::unexpected(dir.error());
    folder = *dir + std::string(rest.substr(variable.size()));
  } else if (is_absolute(rest)) {
    folder = rest;
  } else {
    return std::unexpected(bad_pattern(*text, "is neither absolute nor led by a path variable"));
  }
  // Checked on the pattern text, not on the resolved folder.
  for (auto name : components(rest))
    if (name == "." || name == "..") return std::unexpected(bad_pattern(*text, "may not hold \".\" or \"..\""));
  auto canonical = canonical_path(folder);
  if (!canonical) return std::unexpected(canonical.error());
  entry.directory = std::move(*canonical);
  return entry;
}

Result<PathScope> compile_scope(const std::vector<Json>& allow, const std::vector<Json>& deny,
                                std::string_view app_identifier) {
  PathScope scope;
  for (const auto& value : allow)
    if (auto entry = compile_entry(value, app_identifier)) scope.allow.push_back(std::move(*entry));
  for (const auto& value : deny) {
    auto entry = compile_entry(value, app_identifier);
    if (!entry) return std::unexpected(entry.error());
    scope.deny.push_back(std::move(*entry));
  }
  return scope;
}

// Example with directory "/d": "/d/a" matches children and descendants; "/d/a/b" matches only
// descendants; "/d" itself matches only reach itself. For the root folder the prefix stays "/" so
// the slash is not doubled.
bool entry_matches(const ScopeEntry& entry, std::string_view canonical) {
  if (canonical == entry.directory) return entry.reach == Reach::itself;
  if (entry.reach == Reach::itself) return false;
  std::string prefix = entry.directory == "/" ? "/" : entry.directory + "/";
  if (canonical.size() <= prefix.size() || !canonical.starts_with(prefix)) return false;
  return entry.reach == Reach::descendants ||
         canonical.find('/', prefix.size()) == std::string_view::npos;
}

// A matching deny entry overrides any allow entry that also matches.
bool admits(const PathScope& scope, std::string_view canonical) {
  auto matches = [canonical](const ScopeEntry& e) { return entry_matches(e, canonical); };
  return std::ranges::any_of(scope.allow, matches) && std::ranges::none_of(scope.deny, matches);
}

}  // namespace platform::paths
