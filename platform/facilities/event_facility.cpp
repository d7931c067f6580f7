// Application events for pages: listen, unlisten, emit, emit_to. A page listener is an
// application listener that hands the payload to the page's own handler.
#include <algorithm>
#include <cctype>

#include "platform/app/state.hpp"
#include "platform/facilities/core_facilities.hpp"
#include "platform/runtime/oneshot.hpp"

namespace platform {
namespace {

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

Result<std::string> event_name(const CommandCall& call) {
  auto value = arguments::require(call, "event");
  if (!value) return std::unexpected(arguments::invalid(call, "event", value.error().message));
  if (!(*value)->is_string()) return std::unexpected(arguments::wrong_type(call, "event", **value, "a string"));
  std::string name = (*value)->get<std::string>();
  if (!valid_event_name(name))
    return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.", "event");
  return name;
}

std::string payload_of(const CommandCall& call) {
  const auto* args = std::get_if<Json>(&call.body);
  if (!args || !args->is_object()) return "null";
  auto it = args->find("payload");
  return it == args->end() ? "null" : it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

CommandOutcome listen(CommandCall call) {
  auto name = event_name(call);
  if (!name) return std::unexpected(name.error());
  auto& state = state_of(call);
  PageDocument page{call.webview_label, call.document};
  std::uint64_t id = state.next_listener++;
  // Delivered by script, which the web view runs only in the document that registered it, while
  // it shows. The application owns its listeners, so a listener holds it weakly.
  auto deliver = [weak = state.self, page, id, event = *name](Event e) {
    auto live = weak.lock();
    if (!live || document_hidden(*live, page)) return;
    (void)live->backend->eval_in_document(
        page.webview, page.document,
        "window.__VELLUMORA__&&window.__VELLUMORA__.__deliver(" + std::to_string(id) + "," + Json(event).dump() + "," +
            Json(e.payload).dump(-1, ' ', false, Json::error_handler_t::replace) + ");");
  };
  state.listeners.emplace(id, Listener{*name, std::move(deliver), std::move(page)});
  return Json(id);
}

CommandOutcome unlisten(CommandCall call) {
  auto value = arguments::require(call, "eventId");
  if (!value) return std::unexpected(arguments::invalid(call, "eventId", value.error().message));
  if (!(*value)->is_number_unsigned()) return std::unexpected(arguments::wrong_type(call, "eventId", **value, "u64"));
  // A document removes only what it registered: neither the program's own listeners nor those of
  // the documents it showed before.
  std::uint64_t id = (*value)->get<std::uint64_t>();
  auto& listeners = state_of(call).listeners;
  auto it = listeners.find(id);
  if (it == listeners.end() || it->second.page != PageDocument{call.webview_label, call.document})
    return fail("event listener " + std::to_string(id) + " was not registered by this page", "event");
  listeners.erase(it);
  return Json(nullptr);
}

// A payload the channel read off the main thread is written out there too; the listeners still
// run on the main thread, before the page hears that the event went.
CommandTask emit_written(PluginContext context, std::string name, runtime::JoinHandle<std::string> written) {
  auto text = co_await std::move(written);
  if (!text) co_return fail("event " + name + " could not be emitted: " + text.error().describe(), "event");
  auto emitted = runtime::oneshot<bool>();
  auto sender = std::make_shared<runtime::Sender<bool>>(std::move(emitted.sender));
  context.run_on_main_thread([context, name = std::move(name), payload = std::make_shared<std::string>(std::move(*text)),
                              sender] {
    context.emit(name, std::move(*payload));
    sender->send(true);
  });
  co_await std::move(emitted.receiver);
  co_return Json(nullptr);
}

CommandOutcome emit(CommandCall call) {
  auto name = event_name(call);
  if (!name) return std::unexpected(name.error());
  if (call.free_elsewhere) {
    PluginContext context = call.context;
    auto written = runtime::spawn_blocking([call = std::move(call)] { return payload_of(call); });
    return emit_written(std::move(context), std::move(*name), std::move(written));
  }
  call.context.emit(*name, payload_of(call));
  return Json(nullptr);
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
