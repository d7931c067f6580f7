#include "platform/app/core_facilities.hpp"

namespace platform {

Plugin webview_facility() {
  Plugin plugin;
  plugin.name = "webview";
  return plugin;
}

}  // namespace platform
