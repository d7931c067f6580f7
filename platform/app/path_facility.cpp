/*
 * Makes the plugin named "path", with no commands, initialiser or page script.
 */
#include "platform/app/core_facilities.hpp"

namespace platform {

Plugin path_facility() {
  Plugin plugin;
  plugin.name = "path";
  return plugin;
}

}  // namespace platform
