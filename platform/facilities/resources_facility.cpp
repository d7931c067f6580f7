// The resources facility: a page closes what a plugin handed it by id.
#include "platform/facilities/core_facilities.hpp"
#include "platform/app/state.hpp"
#include "platform/ipc/value_description.hpp"

namespace platform {

Plugin resources_facility() {
  Plugin plugin;
  plugin.name = "resources";
  plugin.page_namespace = "resources";
  // Each registered closer is offered the rid in turn. The first to return true ends the search; a
  // rid that no closer claims fails with a message naming it.
  plugin.commands.emplace("close", [](CommandCall call) -> CommandOutcome {
    auto value = arguments::require(call, "rid");
    if (!value) return std::unexpected(arguments::invalid(call, "rid", value.error().message));
    // Negative and fractional numbers fail this check too, with a type error that names "u64".
    if (!(*value)->is_number_unsigned()) return std::unexpected(arguments::wrong_type(call, "rid", **value, "u64"));
    std::uint64_t rid = (*value)->get<std::uint64_t>();
    for (const auto& close : state_of(call).resource_closers)
      if (close(rid)) return Json(nullptr);
    return fail("plugin:resources|close: no resource " + std::to_string(rid), "resources");
  });
  return plugin;
}

}  // namespace platform
