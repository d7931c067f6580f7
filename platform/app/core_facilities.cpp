/*
 * Lists the five core facilities every application gets, in fixed order.
 */
#include "platform/app/core_facilities.hpp"

namespace platform {

std::vector<Plugin> core_facilities() {
  return {app_facility(), event_facility(), path_facility(), webview_facility(), window_facility()};
}

}  // namespace platform
