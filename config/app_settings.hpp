#pragma once
#include "platform/app/configuration.hpp"

namespace vellumora::config {

// The deep-link and updater plugins' settings, as the configuration carries them.
platform::Json deep_link_plugin_settings();
platform::Json updater_plugin_settings();

}  // namespace vellumora::config
