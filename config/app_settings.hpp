#pragma once
#include <string_view>

#include "platform/app/configuration.hpp"

namespace vellumora::config {

// The path of the update manifest address, https://UPDATE_HOST followed by this.
inline constexpr std::string_view UPDATE_MANIFEST_PATH = "/downloads/latest.json";

// The deep-link and updater plugins' settings, as the configuration carries them.
platform::Json deep_link_plugin_settings();
platform::Json updater_plugin_settings();

}  // namespace vellumora::config
