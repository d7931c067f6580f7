// The notification plugin: desktop notifications need no permission here, so every permission
// query answers "granted"; notify shows one without waiting for the notification server.
#include "platform/facilities/unavailable.hpp"
#include "platform/plugins/plugins.hpp"
#include "platform/scripts/page_scripts.hpp"

namespace platform::plugins {
namespace {

PluginCommand answering(Json value) {
  return [value = std::move(value)](CommandCall) -> CommandOutcome { return value; };
}

// notify {options: {title, body?}}
CommandOutcome notify(CommandCall call) {
  auto options = arguments::present(call, "options");
  if (!options) return std::unexpected(options.error());
  if (*options == nullptr) return std::unexpected(arguments::missing(call, "options"));
  if (!(*options)->is_object()) return std::unexpected(arguments::wrong_type(call, "options", **options, "an object"));
  const Json& o = **options;
  Notification notification;
  for (auto [key, field] : {std::pair{"title", &notification.title}, std::pair{"body", &notification.body}}) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) continue;
    if (!it->is_string()) return std::unexpected(arguments::invalid(call, "options", std::string("expected a string \"") + key + "\""));
    *field = it->get<std::string>();
  }
  if (!notification.title) return std::unexpected(arguments::invalid(call, "options", "a notification needs a title"));
  if (auto shown = call.context.show_notification(notification); !shown)
    return fail("plugin:notification|notify failed: " + shown.error().message, "notification");
  return Json(nullptr);
}

}  // namespace

Plugin notification() {
  Plugin plugin;
  plugin.name = "notification";
  plugin.page_script = scripts::notification();
  auto& c = plugin.commands;
  c.emplace("is_permission_granted", answering(true));
  c.emplace("request_permission", answering("granted"));
  c.emplace("permission_state", answering("granted"));
  c.emplace("check_permissions", answering("granted"));
  c.emplace("notify", notify);
  // Scheduling, channels, actions and the lists of shown notifications belong to mobile systems.
  add_unavailable(plugin, {"batch", "cancel", "create_channel", "delete_channel", "get_active", "get_pending",
                           "list_channels", "register_action_types", "register_listener", "remove_active", "show"});
  return plugin;
}

}  // namespace platform::plugins
