#pragma once
// File scopes: which canonical paths a command may touch. A scope entry is a JSON value
// {"path": PATTERN} (or the bare pattern text); PATTERN is a path variable or an absolute path,
// optionally followed by literal names, and then optionally by
//   "/*"   the folder's direct entries,
//   "/**"  everything below the folder at any depth;
// without either it is the folder (or file) itself. Neither suffix takes in the folder itself,
// and nothing else in a pattern is a wildcard: "*", "?" and "[" elsewhere are plain characters.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace platform::paths {

enum class Reach { itself, children, descendants };

struct ScopeEntry {
  std::string directory;  // canonical
  Reach reach = Reach::itself;
};

struct PathScope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

// One entry, its folder resolved (application bases under `app_identifier`) and canonicalised.
Result<ScopeEntry> compile_entry(const Json& value, std::string_view app_identifier);

// An allow entry that cannot be resolved (its base is unavailable, its text malformed) admits
// nothing and the others still apply; a deny entry that cannot be resolved fails the whole
// scope, so a missing folder never lifts a denial.
Result<PathScope> compile_scope(const std::vector<Json>& allow, const std::vector<Json>& deny,
                                std::string_view app_identifier);

bool entry_matches(const ScopeEntry& entry, std::string_view canonical);

// Some allow entry matches and no deny entry does; an empty allow list admits nothing.
bool admits(const PathScope& scope, std::string_view canonical);

}  // namespace platform::paths
