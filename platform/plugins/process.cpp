#include "platform/plugins/plugins.hpp"

namespace platform::plugins {

Plugin process() {
  Plugin plugin;
  plugin.name = "process";
  return plugin;
}

}  // namespace platform::plugins
