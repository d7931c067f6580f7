/*
 * Resolves a capability's permissions against the catalogues into a permission table.
 * resolve_capability splits each identifier, and expand walks groups depth-first into the shared
 * Expansion's list of reached rules. Each command of every reached rule then gets a local and a
 * remote grant through append_pair and make_grant. Reached rules and catalogue keys are views and
 * pointers into the catalogues, so the catalogues must stay unchanged until the table is returned.
 * The first failure ends the whole resolution.
 */
#include "config/permissions/capability_resolver.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/permissions/permission_catalogs.hpp"

namespace vellumora::config {
namespace {

using platform::Result;
using platform::acl::CommandGrant;
using platform::acl::PermissionCatalog;
using platform::acl::PermissionCatalogs;
using platform::acl::PermissionGroup;
using platform::acl::PermissionRule;

constexpr std::string_view CORE_PREFIX = "core:";

struct Reference {
  std::string_view catalog;
  std::string_view identifier;
};

struct ReachedRule {
  std::string_view catalog;
  const PermissionRule* rule;
};

// Catalogue keys may contain ":" ("core:path"), identifiers never do.
std::optional<Reference> split_qualified(std::string_view text) {
  // Splitting at the last colon keeps a catalogue key's own colon: "core:path:default" gives
  // catalogue "core:path" and identifier "default", and "fs:allow-write-file" gives "fs" and
  // "allow-write-file". No colon, a leading colon or a trailing colon would leave one side empty,
  // so each is rejected.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
    return std::nullopt;
  }
  return Reference{text.substr(0, colon), text.substr(colon + 1)};
}

std::optional<std::string_view> plugin_name(std::string_view catalog) {
  // Application commands carry no plugin, so their key is the bare command. "core:window" yields
  // "window", and any other key, such as "fs", is its own plugin name.
  if (catalog == APP_CATALOG) return std::nullopt;
  if (catalog.starts_with(CORE_PREFIX)) return catalog.substr(CORE_PREFIX.size());
  return catalog;
}

std::string qualified(Reference ref) {
  return std::string(ref.catalog) + ":" + std::string(ref.identifier);
}

struct Expansion {
  const PermissionCatalogs& catalogs;
  std::vector<std::string> active;  // groups being expanded, to catch one that contains itself
  std::vector<ReachedRule> reached;
};

// Appends to state.reached every rule that ref reaches, depth-first in member order. Repeats are
// not collapsed: a rule reached along two paths is recorded twice and later gets two grant pairs.
Result<void> expand(Expansion& state, Reference ref) {
  const auto catalog_it = state.catalogs.find(std::string(ref.catalog));
  if (catalog_it == state.catalogs.end()) {
    return platform::fail("no catalogue \"" + std::string(ref.catalog) + "\"", "acl");
  }
  const std::string_view catalog_key = catalog_it->first;
  const PermissionCatalog& catalog = catalog_it->second;
  const std::string id(ref.identifier);

  const PermissionGroup* group = nullptr;
  // "default" is tested before the rules, so it always means the default group. Any other
  // identifier is looked up as a rule first and only then as a named group.
  if (id == "default") {
    if (!catalog.default_group) {
      return platform::fail("catalogue \"" + std::string(catalog_key) + "\" has no default group",
                            "acl");
    }
    group = &*catalog.default_group;
  } else if (auto rule = catalog.rules.find(id); rule != catalog.rules.end()) {
    state.reached.push_back({catalog_key, &rule->second});
    return {};
  } else if (auto named = catalog.named_groups.find(id); named != catalog.named_groups.end()) {
    group = &named->second;
  } else {
    return platform::fail(
        "no rule or group \"" + id + "\" in catalogue \"" + std::string(catalog_key) + "\"", "acl");
  }

  const std::string name = qualified({catalog_key, ref.identifier});
  // The name is qualified, so the check is per catalogue. A group that reaches itself through any
  // chain of members fails here instead of recursing without end.
  if (std::ranges::find(state.active, name) != state.active.end()) {
    return platform::fail("group \"" + name + "\" contains itself", "acl");
  }
  state.active.push_back(name);
  for (const std::string& member : group->members) {
    Reference next{catalog_key, member};
    // A bare member lives in its group's catalogue. A member with a colon is split like a
    // permission identifier, so "core:path:default" in the "core" group moves to catalogue
    // "core:path".
    if (member.find(':') != std::string::npos) {
      auto split = split_qualified(member);
      if (!split) {
        return platform::fail("group \"" + name + "\" has a malformed member \"" + member + "\"",
                              "acl");
      }
      next = *split;
    }
    if (auto expanded = expand(state, next); !expanded) return expanded;
  }
  // The name is popped only after every member succeeds, so the same group may appear again in a
  // sibling branch without counting as a cycle.
  state.active.pop_back();
  return {};
}

Result<std::vector<platform::acl::LabelPattern>> compile_labels(
    const std::vector<std::string>& texts) {
  std::vector<platform::acl::LabelPattern> patterns;
  patterns.reserve(texts.size());
  for (const std::string& text : texts) {
    auto pattern = platform::acl::compile_label_pattern(text);
    if (!pattern) return std::unexpected(std::move(pattern.error()));
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

Result<CommandGrant> make_grant(platform::acl::CallerOrigin origin, const Capability& capability,
                                std::optional<std::uint64_t> scope_id) {
  auto windows = compile_labels(capability.windows);
  if (!windows) return std::unexpected(std::move(windows.error()));
  auto webviews = compile_labels(capability.webviews);
  if (!webviews) return std::unexpected(std::move(webviews.error()));
  return CommandGrant{std::move(origin), std::move(*windows), std::move(*webviews), scope_id};
}

Result<void> append_pair(std::vector<CommandGrant>& grants, const Capability& capability,
                         std::string_view remote_origin_text,
                         std::optional<std::uint64_t> scope_id) {
  // Both grants are built before either is pushed, so a failure leaves the list as it was.
  auto local = make_grant(platform::acl::LocalOrigin{}, capability, scope_id);
  if (!local) return std::unexpected(std::move(local.error()));
  auto origin = platform::acl::compile_remote_origin(remote_origin_text);
  if (!origin) return std::unexpected(std::move(origin.error()));
  auto remote = make_grant(std::move(*origin), capability, scope_id);
  if (!remote) return std::unexpected(std::move(remote.error()));
  grants.push_back(std::move(*local));
  grants.push_back(std::move(*remote));
  return {};
}

// True when any rule of the catalogue carries a scope list, whether or not that rule was reached.
bool defines_scopes(const PermissionCatalog& catalog) {
  return std::ranges::any_of(catalog.rules, [](const auto& entry) {
    return entry.second.scope_allow.has_value() || entry.second.scope_deny.has_value();
  });
}

void append_all(std::vector<platform::Json>& to, const std::optional<std::vector<platform::Json>>& from) {
  if (from) to.insert(to.end(), from->begin(), from->end());
}

}  // namespace

Result<platform::acl::PermissionTable> resolve_capability(const PermissionCatalogs& catalogs,
                                                          const Capability& capability,
                                                          std::string_view remote_origin_text) {
  platform::acl::PermissionTable table;
  Expansion expansion{catalogs, {}, {}};
  std::set<std::string_view> reached_catalogs;
  // Ids start at 1 and advance once per permission that carries a scope, even if it reaches no
  // command. In the default capability, "fs:allow-write-file" gets 1 and
  // "fs:allow-write-text-file" gets 2.
  std::uint64_t next_scope_id = 1;

  for (const CapabilityPermission& permission : capability.permissions) {
    auto context = [&](platform::Error error) {
      error.message = "capability \"" + capability.identifier + "\", permission \"" +
                      permission.identifier + "\": " + error.message;
      return std::unexpected(std::move(error));
    };
    const auto ref = split_qualified(permission.identifier);
    if (!ref) return context({"the identifier names no catalogue", "acl"});
    expansion.reached.clear();
    if (auto expanded = expand(expansion, *ref); !expanded) return context(expanded.error());

    std::optional<std::uint64_t> scope_id;
    if (permission.scope) {
      scope_id = next_scope_id++;
      table.command_scopes.emplace(*scope_id, *permission.scope);
    }

    for (const ReachedRule& reached : expansion.reached) {
      reached_catalogs.insert(reached.catalog);
      const auto plugin = plugin_name(reached.catalog);
      for (const std::string& command : reached.rule->commands_allowed) {
        // operator[] creates the key on first use. A later reach of the same command appends a
        // further pair to the same list.
        auto& grants = table.allowed[platform::acl::command_key(plugin, command)];
        auto added = append_pair(grants, capability, remote_origin_text, scope_id);
        if (!added) return context(added.error());
      }
      for (const std::string& command : reached.rule->commands_denied) {
        auto& grants = table.denied[platform::acl::command_key(plugin, command)];
        auto added = append_pair(grants, capability, remote_origin_text, scope_id);
        if (!added) return context(added.error());
      }
      if (plugin && (reached.rule->scope_allow || reached.rule->scope_deny)) {
        auto& scope = table.plugin_scopes[std::string(*plugin)];
        append_all(scope.allow, reached.rule->scope_allow);
        append_all(scope.deny, reached.rule->scope_deny);
      }
    }
  }

  // Gives every reached plugin catalogue that defines scope rules a plugin scope entry, left empty
  // if no reached rule supplied lists. try_emplace keeps any lists already gathered. The find
  // cannot miss, since expand already found each reached catalogue.
  for (std::string_view catalog : reached_catalogs) {
    const auto plugin = plugin_name(catalog);
    if (plugin && defines_scopes(catalogs.find(std::string(catalog))->second)) {
      table.plugin_scopes.try_emplace(std::string(*plugin));
    }
  }
  return table;
}

}  // namespace vellumora::config
