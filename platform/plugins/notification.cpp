#include "platform/plugins/plugins.hpp"

namespace platform::plugins {

Plugin notification() {
  Plugin plugin;
  plugin.name = "notification";
  return plugin;
}

}  // namespace platform::plugins
