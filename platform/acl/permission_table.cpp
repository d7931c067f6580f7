/*
 * Builds command keys and reads the plugin name back out of them.
 */
#include "platform/acl/permission_table.hpp"

namespace platform::acl {

namespace {
constexpr std::string_view PLUGIN_PREFIX = "plugin:";
}

std::string command_key(std::optional<std::string_view> plugin, std::string_view command) {
  if (!plugin) return std::string(command);
  std::string key;
  key.reserve(PLUGIN_PREFIX.size() + plugin->size() + 1 + command.size());
  // Plugin "fs" and command "read" give "plugin:fs|read"; the reserve is the exact length.
  key.append(PLUGIN_PREFIX).append(*plugin).append("|").append(command);
  return key;
}

std::optional<std::string_view> plugin_of_key(std::string_view key) {
  if (!key.starts_with(PLUGIN_PREFIX)) return std::nullopt;
  key.remove_prefix(PLUGIN_PREFIX.size());
  const auto bar = key.find('|');
  // A key with the prefix but no "|" counts as bare, and the result views the key's own text.
  if (bar == std::string_view::npos) return std::nullopt;
  return key.substr(0, bar);
}

}  // namespace platform::acl
