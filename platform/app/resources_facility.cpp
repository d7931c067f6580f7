// The resources facility: a page closes what a plugin handed it by id.
#include "platform/app/core_facilities.hpp"
#include "platform/app/state.hpp"
#include "platform/ipc/value_description.hpp"

namespace platform {

Plugin resources_facility() {
  Plugin plugin;
  plugin.name = "resources";
  plugin.commands.emplace("close", [](CommandRequest request) {
    auto value = require_argument(request.name, request.body, "rid");
    // A missing rid, or one that is negative, fractional or not a number, is rejected; the message
    // names u64 as the expected type, or gives the lookup failure.
    if (!value || !(*value)->is_number_unsigned()) {
      request.reply.reject(invalid_args("rid", request.name, value ? invalid_type(**value, "u64") : value.error().message));
      return;
    }
    std::uint64_t rid = (*value)->get<std::uint64_t>();
    // Closers are asked in order; the first that answers true owns the id, the reply is null and
    // later closers are not asked.
    for (const auto& close : request.webview.app().state()->resource_closers) {
      if (close(rid)) return request.reply.resolve(nullptr);
    }
    request.reply.reject("plugin:resources|close: no resource " + std::to_string(rid));
  });
  return plugin;
}

}  // namespace platform
