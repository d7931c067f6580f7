#pragma once
// The framework's core facilities, present in every application: their commands are keyed
// "plugin:<facility>|<command>" like a plugin's.
#include <string_view>
#include <vector>

#include "platform/app/plugin.hpp"

namespace platform {

// The app facility's command that answers the framework's version (the web engine's, here).
inline constexpr std::string_view FRAMEWORK_VERSION_COMMAND = "vellumora_version";

Plugin event_facility();
Plugin app_facility();
Plugin path_facility();
Plugin window_facility();
Plugin webview_facility();
Plugin resources_facility();

std::vector<Plugin> core_facilities();

}  // namespace platform
