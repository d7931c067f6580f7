#include "platform/plugins/plugins.hpp"

namespace platform::plugins {

Plugin shell() {
  Plugin plugin;
  plugin.name = "shell";
  return plugin;
}

}  // namespace platform::plugins
