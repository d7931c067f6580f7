#include "platform/plugins/plugins.hpp"

namespace platform::plugins {

Plugin dialog() {
  Plugin plugin;
  plugin.name = "dialog";
  return plugin;
}

}  // namespace platform::plugins
