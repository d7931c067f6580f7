// The webview facility: the web views there are, their place in their windows, and the
// developer tools. A command acts on the calling web view, or on the one its "label" names.
#include "platform/ipc/typed_arguments.hpp"
#include "platform/app/core_facilities.hpp"
#include "platform/app/state.hpp"

namespace platform {
namespace {

Backend& backend_of(const CommandRequest& request) { return *request.webview.app().state()->backend; }

// The web view the command is about; answers the failure itself when there is none.
std::optional<std::string> target_webview(CommandRequest& request) {
  auto label = arguments::optional_text(request, "label");
  if (!label) {
    arguments::reject(request, label.error());
    return std::nullopt;
  }
  std::string target = *label ? std::move(**label) : request.webview.label();
  if (!backend_of(request).window_of_webview(target)) {
    request.reply.reject("webview \"" + target + "\" not found");
    return std::nullopt;
  }
  return target;
}

void get_all_webviews(CommandRequest request) {
  Json list = Json::array();
  const Backend& backend = backend_of(request);
  for (const auto& window : backend.windows())
    for (const auto& webview : backend.webviews_of_window(window))
      list.push_back(Json{{"label", webview}, {"windowLabel", window}});
  request.reply.resolve(list);
}

void webview_position(CommandRequest request) {
  auto webview = target_webview(request);
  if (!webview) return;
  auto bounds = backend_of(request).webview_bounds(*webview);
  if (!bounds) return arguments::reject(request, bounds.error());
  request.reply.resolve(Json{{"x", bounds->position.x}, {"y", bounds->position.y}});
}

void webview_size(CommandRequest request) {
  auto webview = target_webview(request);
  if (!webview) return;
  auto bounds = backend_of(request).webview_bounds(*webview);
  if (!bounds) return arguments::reject(request, bounds.error());
  request.reply.resolve(Json{{"width", bounds->size.width}, {"height", bounds->size.height}});
}

void toggle_devtools(CommandRequest request) {
  auto webview = target_webview(request);
  if (!webview) return;
  if (auto done = backend_of(request).toggle_devtools(*webview); !done) return arguments::reject(request, done.error());
  request.reply.resolve(nullptr);
}

}  // namespace

Plugin webview_facility() {
  Plugin plugin;
  plugin.name = "webview";
  plugin.commands.emplace("get_all_webviews", get_all_webviews);
  plugin.commands.emplace("webview_position", webview_position);
  plugin.commands.emplace("webview_size", webview_size);
  plugin.commands.emplace("internal_toggle_devtools", toggle_devtools);
  return plugin;
}

}  // namespace platform
