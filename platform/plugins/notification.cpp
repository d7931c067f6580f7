// The notification plugin: desktop notifications need no permission here, so every permission
// query answers "granted"; notify shows one without waiting for the notification server.
#include "platform/ipc/typed_arguments.hpp"
#include "platform/app/unavailable.hpp"
#include "platform/plugins/plugins.hpp"

namespace platform::plugins {
namespace {

void answer(CommandRequest& request, const Json& value) { request.reply.resolve(value); }

// notify {options: {title, body?}}
void notify(CommandRequest request) {
  auto options = arguments::present(request, "options");
  if (!options) return arguments::reject(request, options.error());
  if (*options == nullptr) return arguments::reject(request, arguments::missing(request, "options"));
  if (!(*options)->is_object()) return arguments::reject(request, arguments::wrong_type(request, "options", **options, "an object"));
  const Json& o = **options;
  Notification notification;
  for (auto [key, field] : {std::pair{"title", &notification.title}, std::pair{"body", &notification.body}}) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) continue;
    if (!it->is_string()) {
      return arguments::reject(request, Error{invalid_args("options", request.name, std::string("expected a string \"") + key + "\""), "ipc"});
    }
    *field = it->get<std::string>();
  }
  if (!notification.title) return arguments::reject(request, Error{invalid_args("options", request.name, "a notification needs a title"), "ipc"});
  if (auto shown = request.webview.app().show_notification(std::move(notification)); !shown) {
    request.reply.reject("plugin:notification|notify failed: " + shown.error().message);
    return;
  }
  request.reply.resolve(nullptr);
}

}  // namespace

Plugin notification() {
  Plugin plugin;
  plugin.name = "notification";
  auto& c = plugin.commands;
  c.emplace("is_permission_granted", [](CommandRequest request) { answer(request, true); });
  c.emplace("request_permission", [](CommandRequest request) { answer(request, "granted"); });
  c.emplace("permission_state", [](CommandRequest request) { answer(request, "granted"); });
  c.emplace("check_permissions", [](CommandRequest request) { answer(request, "granted"); });
  c.emplace("notify", notify);
  // Scheduling, channels, actions and the lists of shown notifications belong to mobile systems.
  add_unavailable(plugin, {"batch", "cancel", "create_channel", "delete_channel", "get_active", "get_pending",
                           "list_channels", "register_action_types", "register_listener", "remove_active", "show"});
  return plugin;
}

}  // namespace platform::plugins
