#pragma once
// Commands the access policy admits but this system does not carry out. Each one answers a
// failure that names it, so the page learns which call it was and why.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/plugin.hpp"

namespace platform {

inline std::string not_available(std::string_view plugin, std::string_view command) {
  return "plugin:" + std::string(plugin) + "|" + std::string(command) + " is not available on this platform";
}

inline void add_unavailable(Plugin& plugin, std::initializer_list<std::string_view> commands) {
  for (std::string_view command : commands) {
    plugin.commands.emplace(std::string(command),
                            [text = not_available(plugin.name, command)](CommandCall) -> CommandOutcome {
                              return fail(text, "unavailable");
                            });
  }
}

// The menu, tray, image and resource facilities: present so that their calls are answered, with
// none of their commands carried out (the application menu is the program's own, built natively).
std::vector<Plugin> unavailable_facilities();

}  // namespace platform
