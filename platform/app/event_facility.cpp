// Application events for pages: listen, unlisten, emit, emit_to. A page listener is an
// application listener that hands the payload to the page's own handler.
#include <algorithm>
#include <cctype>

#include "platform/app/state.hpp"
#include "platform/app/core_facilities.hpp"

namespace platform {
namespace {

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// Reads a text argument the way every command does; answers the failure itself.
std::optional<std::string> text_argument(CommandRequest& request, std::string_view key, bool required) {
  auto found = find_argument(request.name, request.body, key);
  if (!found) {
    request.reply.reject(invalid_args(key, request.name, found.error().message));
    return std::nullopt;
  }
  if (*found == nullptr || (*found)->is_null()) {
    if (required) request.reply.reject(invalid_args(key, request.name, "command " + request.name + " missing required key " + std::string(key)));
    else return std::string();
    return std::nullopt;
  }
  if (!(*found)->is_string()) {
    request.reply.reject(invalid_args(key, request.name, "expected a string"));
    return std::nullopt;
  }
  return (*found)->get<std::string>();
}

std::optional<std::string> event_name(CommandRequest& request) {
  auto name = text_argument(request, "event", true);
  if (name && !valid_event_name(*name)) {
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
  ApplicationHandle app = request.webview.app();
  std::string webview = request.webview.label();
  auto id = std::make_shared<std::uint64_t>(0);
  *id = app.listen(*name, [app, webview, id, event = *name](Event e) {
    auto view = app.get_webview(webview);
    if (!view) return;
    (void)view->eval("window.__VELLUMORA__&&window.__VELLUMORA__.__deliver(" + std::to_string(*id) + "," +
                     Json(event).dump() + "," + Json(e.payload).dump(-1, ' ', false, Json::error_handler_t::replace) + ");");
  });
  request.reply.resolve(*id);
}

void unlisten(CommandRequest request) {
  auto found = find_argument(request.name, request.body, "eventId");
  if (!found || *found == nullptr || !(*found)->is_number_unsigned()) {
    request.reply.reject(invalid_args("eventId", request.name, "expected an unsigned integer"));
    return;
  }
  request.webview.app().unlisten((*found)->get<std::uint64_t>());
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
