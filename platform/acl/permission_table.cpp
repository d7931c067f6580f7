#include "platform/acl/permission_table.hpp"

namespace platform::acl {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
}

std::string command_key(std::optional<std::string_view> plugin, std::string_view command) {
  if (!plugin) return std::string(command);
  std::string key;
  key.reserve(kPluginPrefix.size() + plugin->size() + 1 + command.size());
  key.append(kPluginPrefix).append(*plugin).append("|").append(command);
  return key;
}

std::optional<std::string_view> plugin_of_key(std::string_view key) {
  if (!key.starts_with(kPluginPrefix)) return std::nullopt;
  key.remove_prefix(kPluginPrefix.size());
  const auto bar = key.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return key.substr(0, bar);
}

}  // namespace platform::acl
