#include "platform/plugins/plugins.hpp"

namespace platform::plugins {

Plugin fs() {
  Plugin plugin;
  plugin.name = "fs";
  return plugin;
}

}  // namespace platform::plugins
