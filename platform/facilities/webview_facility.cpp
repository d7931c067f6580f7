// The webview facility: the web views there are, their place in their windows, and the
// developer tools. A command acts on the calling web view, or on the one its "label" names.
#include "platform/facilities/core_facilities.hpp"
#include "platform/app/state.hpp"

namespace platform {
namespace {

Backend& backend_of(const CommandCall& call) { return *state_of(call).backend; }

// The web view the command is about.
Result<std::string> target_webview(const CommandCall& call) {
  // An absent "label" means the calling web view itself.
  auto label = arguments::optional_text(call, "label");
  if (!label) return std::unexpected(label.error());
  std::string target = *label ? std::move(**label) : call.webview_label;
  // A label counts as a web view only if the backend can name its window; otherwise the command
  // fails with "not found".
  if (!backend_of(call).window_of_webview(target)) return fail("webview \"" + target + "\" not found", "webview");
  return target;
}

// Lists every web view of every window the backend knows, each with its own label and its window's
// label. The array is empty when there are none.
CommandOutcome get_all_webviews(CommandCall call) {
  Json list = Json::array();
  const Backend& backend = backend_of(call);
  for (const auto& window : backend.windows())
    for (const auto& webview : backend.webviews_of_window(window))
      list.push_back(Json{{"label", webview}, {"windowLabel", window}});
  return list;
}

Result<WebviewBounds> target_bounds(const CommandCall& call) {
  auto webview = target_webview(call);
  if (!webview) return std::unexpected(webview.error());
  // The backend's answer, failure included, is returned unchanged.
  return backend_of(call).webview_bounds(*webview);
}

CommandOutcome webview_position(CommandCall call) {
  auto bounds = target_bounds(call);
  if (!bounds) return std::unexpected(bounds.error());
  // Only the position part of the bounds is answered; webview_size answers the size part.
  return Json{{"x", bounds->position.x}, {"y", bounds->position.y}};
}

CommandOutcome webview_size(CommandCall call) {
  auto bounds = target_bounds(call);
  if (!bounds) return std::unexpected(bounds.error());
  return Json{{"width", bounds->size.width}, {"height", bounds->size.height}};
}

CommandOutcome toggle_devtools(CommandCall call) {
  auto webview = target_webview(call);
  if (!webview) return std::unexpected(webview.error());
  // The backend's failure is passed on as is; success answers null.
  if (auto done = backend_of(call).toggle_devtools(*webview); !done) return std::unexpected(done.error());
  return Json(nullptr);
}

}  // namespace

// internal_toggle_devtools maps to toggle_devtools, which acts on the labelled web view or the
// caller.
Plugin webview_facility() {
  Plugin plugin;
  plugin.name = "webview";
  plugin.page_namespace = "webview";
  plugin.commands.emplace("get_all_webviews", get_all_webviews);
  plugin.commands.emplace("webview_position", webview_position);
  plugin.commands.emplace("webview_size", webview_size);
  plugin.commands.emplace("internal_toggle_devtools", toggle_devtools);
  return plugin;
}

}  // namespace platform
