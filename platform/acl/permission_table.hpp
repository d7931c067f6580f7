#pragma once
// The resolved access policy: which caller may run which command in which window, and the scopes
// that file commands receive. Built once at start-up and read-only afterwards.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/caller_origin.hpp"
#include "platform/acl/label_pattern.hpp"
#include "platform/core/json.hpp"

namespace platform::acl {

// A grant matches a call when its origin matches the calling page and one of its web-view
// patterns matches the web view's label or one of its window patterns the window's label.
struct CommandGrant {
  CallerOrigin origin;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::optional<std::uint64_t> scope_id;  // key into PermissionTable::command_scopes
};

struct CommandScope {
  std::vector<Json> allow;
  std::vector<Json> deny;

  friend bool operator==(const CommandScope&, const CommandScope&) = default;
};

struct PermissionTable {
  // Transparent comparators: the check looks keys up by view, without making a string.
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;  // by command key
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;   // by command key
  std::map<std::uint64_t, CommandScope> command_scopes;
  std::map<std::string, CommandScope, std::less<>> plugin_scopes;         // by plugin name
};

// "plugin:" + plugin + "|" + command for a plugin's or core facility's command; the bare command
// for the program's own.
std::string command_key(std::optional<std::string_view> plugin, std::string_view command);

// The plugin named by a key made by command_key, or nothing for a bare key.
std::optional<std::string_view> plugin_of_key(std::string_view key);

}  // namespace platform::acl
