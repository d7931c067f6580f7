// Application events for pages: listen, unlisten, emit, emit_to. A page listener is an
// application listener that hands the payload to the page's own handler.
#include <algorithm>
#include <cctype>

#include "platform/app/state.hpp"
#include "platform/app/core_facilities.hpp"
#include "platform/ipc/value_description.hpp"

namespace platform {
namespace {

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// The event's name, or none after answering why there is none.
std::optional<std::string> event_name(CommandRequest& request) {
  auto value = require_argument(request.name, request.body, "event");
  if (!value || !(*value)->is_string()) {
    request.reply.reject(invalid_args("event", request.name,
                                      value ? invalid_type(**value, "a string") : value.error().message));
    return std::nullopt;
  }
  std::string name = (*value)->get<std::string>();
  if (!valid_event_name(name)) {
    request.reply.reject("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    return std::nullopt;
  }
  return name;
}

std::string payload_of(const CommandRequest& request) {
  const auto* args = std::get_if<Json>(&request.body);
  if (!args || !args->is_object()) return "null";
  auto it = args->find("payload");
  return it == args->end() ? "null" : it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

void listen(CommandRequest request) {
  auto name = event_name(request);
  if (!name) return;
  auto& state = *request.webview.app().state();
  std::string webview = request.webview.label();
  std::uint64_t id = state.next_listener++;
  // Delivered by script, which the web view runs only in an admitted document. The application
  // owns its listeners, so a listener holds it weakly.
  auto deliver = [weak = state.self, webview, id, event = *name](Event e) {
    auto live = weak.lock();
    if (!live) return;
    auto view = ApplicationHandle(std::move(live)).get_webview(webview);
    if (!view) return;
    (void)view->eval("window.__VELLUMORA__&&window.__VELLUMORA__.__deliver(" + std::to_string(id) + "," +
                     Json(event).dump() + "," + Json(e.payload).dump(-1, ' ', false, Json::error_handler_t::replace) + ");");
  };
  state.listeners.emplace(id, Listener{*name, std::move(deliver), webview});
  request.reply.resolve(id);
}

void unlisten(CommandRequest request) {
  auto value = require_argument(request.name, request.body, "eventId");
  if (!value || !(*value)->is_number_unsigned()) {
    request.reply.reject(invalid_args("eventId", request.name,
                                      value ? invalid_type(**value, "u64") : value.error().message));
    return;
  }
  // A page removes only what it registered: the program's own listeners are not its to remove.
  std::uint64_t id = (*value)->get<std::uint64_t>();
  auto& listeners = request.webview.app().state()->listeners;
  auto it = listeners.find(id);
  if (it == listeners.end() || it->second.page != request.webview.label()) {
    request.reply.reject("event listener " + std::to_string(id) + " was not registered by this page");
    return;
  }
  listeners.erase(it);
  request.reply.resolve(nullptr);
}

void emit(CommandRequest request) {
  auto name = event_name(request);
  if (!name) return;
  request.webview.app().emit(*name, payload_of(request));
  request.reply.resolve(nullptr);
}

}  // namespace

Plugin event_facility() {
  Plugin plugin;
  plugin.name = "event";
  plugin.commands.emplace("listen", listen);
  plugin.commands.emplace("unlisten", unlisten);
  plugin.commands.emplace("emit", emit);
  // One web view per window here: a targeted event reaches the same listeners.
  plugin.commands.emplace("emit_to", emit);
  return plugin;
}

}  // namespace platform
