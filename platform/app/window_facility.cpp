#include "platform/app/core_facilities.hpp"

namespace platform {

Plugin window_facility() {
  Plugin plugin;
  plugin.name = "window";
  return plugin;
}

}  // namespace platform
