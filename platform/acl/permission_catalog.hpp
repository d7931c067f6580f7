#pragma once
// Permission definitions: the dictionary that a capability is resolved against. Pure data; the
// check of page commands never reads it, only the table resolved from it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.hpp"

namespace platform::acl {

struct PermissionRule {
  std::string identifier;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
  std::optional<std::string> description;
  std::optional<std::vector<Json>> scope_allow;
  std::optional<std::vector<Json>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;

  friend bool operator==(const PermissionRule&, const PermissionRule&) = default;
};

// A member is a rule or named group of the same catalogue ("allow-version"), or a reference into
// another catalogue: that catalogue's key, ":" and the identifier there ("core:path:default").
struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // kept in the order given

  friend bool operator==(const PermissionGroup&, const PermissionGroup&) = default;
};

struct PermissionCatalog {
  std::optional<PermissionGroup> default_group;  // identifier "default" when present
  std::map<std::string, PermissionRule> rules;
  std::map<std::string, PermissionGroup> named_groups;
  std::optional<Json> global_scope_schema;

  friend bool operator==(const PermissionCatalog&, const PermissionCatalog&) = default;
};

// Keyed by catalogue key; std::map over std::string orders by bytes, shorter prefix first.
using PermissionCatalogs = std::map<std::string, PermissionCatalog>;

}  // namespace platform::acl
