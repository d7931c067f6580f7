// The app facility: what the page may learn about the application.
#include "platform/app/state.hpp"
#include "platform/facilities/core_facilities.hpp"

namespace platform {
namespace {

using Answer = Json (*)(const AppState&);

PluginCommand answering(Answer answer) {
  return [answer](CommandCall call) -> CommandOutcome { return answer(state_of(call)); };
}

}  // namespace

Plugin app_facility() {
  Plugin plugin;
  plugin.name = "app";
  plugin.page_namespace = "app";
  plugin.commands.emplace("version", answering([](const AppState& a) { return Json(a.config.package.version.to_string()); }));
  plugin.commands.emplace("name", answering([](const AppState& a) { return Json(a.config.package.name); }));
  plugin.commands.emplace("identifier", answering([](const AppState& a) { return Json(a.config.settings.identifier); }));
  plugin.commands.emplace(FRAMEWORK_VERSION_COMMAND, answering([](const AppState& a) { return Json(a.backend->platform_version()); }));
  plugin.commands.emplace("bundle_type", answering([](const AppState&) { return Json(nullptr); }));
  plugin.commands.emplace("supports_multiple_windows", answering([](const AppState&) { return Json(true); }));
  // Application-level listeners serve platforms with a system back button; there is none here.
  plugin.commands.emplace("register_listener", answering([](const AppState&) { return Json(nullptr); }));
  plugin.commands.emplace("remove_listener", answering([](const AppState&) { return Json(nullptr); }));
  return plugin;
}

}  // namespace platform
