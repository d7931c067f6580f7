#pragma once
// The framework's core facilities, present in every application: their commands are keyed
// "plugin:<facility>|<command>" like a plugin's.
#include <vector>

#include "platform/app/builder.hpp"

namespace platform {

Plugin event_facility();
Plugin app_facility();
Plugin path_facility();
Plugin window_facility();
Plugin webview_facility();
Plugin resources_facility();

std::vector<Plugin> core_facilities();

}  // namespace platform
