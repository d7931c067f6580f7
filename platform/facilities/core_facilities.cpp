/*
 * Gathers the six working facilities, then moves in each unavailable facility after them, into one
 * list.
 */
#include "platform/facilities/core_facilities.hpp"
#include "platform/facilities/unavailable.hpp"

namespace platform {

std::vector<Plugin> core_facilities() {
  std::vector<Plugin> all = {app_facility(), event_facility(), path_facility(), resources_facility(),
                              webview_facility(), window_facility()};
  for (Plugin& facility : unavailable_facilities()) all.push_back(std::move(facility));
  return all;
}

}  // namespace platform
