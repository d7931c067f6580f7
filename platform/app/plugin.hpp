#pragma once
// A plugin as the application builder takes it: its name, its commands, its page script, and
// what it does when the application is built and opened.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/plugin_context.hpp"
#include "platform/channel/command.hpp"
#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace platform {

struct Plugin {
  std::string name;
  // Decodes the plugin's settings (null when the configuration has none) and prepares it.
  std::function<Result<void>(const PluginContext&, const Json& settings)> initialise;
  std::map<std::string, PluginCommand, std::less<>> commands;
  // Its page code, injected after the framework's own; none for a plugin without one.
  std::string_view page_script;
  // When given, the page API gets a namespace of this name with one function per command.
  std::optional<std::string> page_namespace;
  // Runs on the main thread when the application is opened, at launch and again with URLs.
  std::function<void(const PluginContext&, const std::vector<std::string>& urls, bool at_launch)> on_open;
};

}  // namespace platform
