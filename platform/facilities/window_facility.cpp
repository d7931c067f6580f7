// The window facility: what a page may learn about a window and the few changes it may make.
// A command acts on the calling web view's window, or on the window its "label" names.
#include <algorithm>

#include "platform/facilities/core_facilities.hpp"
#include "platform/app/state.hpp"

namespace platform {
namespace {

// Serves as both the plugin name and its page namespace.
constexpr std::string_view FACILITY = "window";

Json size_json(PhysicalSize s) { return Json{{"width", s.width}, {"height", s.height}}; }
Json position_json(PhysicalPosition p) { return Json{{"x", p.x}, {"y", p.y}}; }

Json monitor_json(const MonitorInfo& m) {
  // A monitor without a name answers null. workArea nests the usable area's own position and size.
  return Json{{"name", m.name ? Json(*m.name) : Json(nullptr)},
              {"position", position_json(m.position)},
              {"size", size_json(m.size)},
              {"workArea", {{"position", position_json(m.work_position)}, {"size", size_json(m.work_size)}}},
              {"scaleFactor", m.scale_factor}};
}

Json optional_monitor(const std::optional<MonitorInfo>& m) { return m ? monitor_json(*m) : Json(nullptr); }

Backend& backend_of(const CommandCall& call) { return *state_of(call).backend; }

// The window the command is about.
Result<std::string> target_window(const CommandCall& call) {
  // A "label" that is present but not text fails here, before any window is looked up.
  auto label = arguments::optional_text(call, "label");
  if (!label) return std::unexpected(label.error());
  if (!*label) {
    // With no label, the window holding the calling web view is the target.
    if (auto own = backend_of(call).window_of_webview(call.webview_label)) return std::move(*own);
    return fail("the calling web view has no window", "window");
  }
  auto open = backend_of(call).windows();
  // A given label must exactly match one of the backend's open window labels.
  if (std::ranges::find(open, **label) == open.end()) return fail("window \"" + **label + "\" not found", "window");
  return std::move(**label);
}

Result<WindowInfo> target_info(const CommandCall& call) {
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  // A failure from window_info reaches the page unchanged.
  return backend_of(call).window_info(*window);
}

// A getter answering from the target window's state.
PluginCommand getter(Json (*answer)(const WindowInfo&)) {
  return [answer](CommandCall call) -> CommandOutcome {
    // A failed target lookup is answered before `answer` ever runs.
    auto info = target_info(call);
    if (!info) return std::unexpected(info.error());
    return answer(*info);
  };
}

// Positions are the display server's to give; Wayland keeps them to itself.
PluginCommand position_getter(std::string_view command, std::optional<PhysicalPosition> WindowInfo::*field) {
  return [command, field](CommandCall call) -> CommandOutcome {
    auto info = target_info(call);
    if (!info) return std::unexpected(info.error());
    // The member pointer picks inner_position or outer_position. When it is empty, the failure
    // names the command that asked.
    const auto& position = (*info).*field;
    if (!position) return fail("plugin:window|" + std::string(command) + " is not available on this display server", "window");
    return position_json(*position);
  };
}

// Runs `act` on the target window and answers null, or the failure.
PluginCommand action(Result<void> (*act)(const CommandCall&, Backend&, const std::string& window)) {
  return [act](CommandCall call) -> CommandOutcome {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    // Any failure from `act` is returned; success always answers null.
    if (auto done = act(call, backend_of(call), *window); !done) return std::unexpected(done.error());
    return Json(nullptr);
  };
}

void add_getters(Plugin& plugin) {
  auto& c = plugin.commands;
  c.emplace("title", getter([](const WindowInfo& w) { return Json(w.title); }));
  c.emplace("inner_size", getter([](const WindowInfo& w) { return size_json(w.inner_size); }));
  c.emplace("outer_size", getter([](const WindowInfo& w) { return size_json(w.outer_size); }));
  c.emplace("inner_position", position_getter("inner_position", &WindowInfo::inner_position));
  c.emplace("outer_position", position_getter("outer_position", &WindowInfo::outer_position));
  c.emplace("scale_factor", getter([](const WindowInfo& w) { return Json(w.scale_factor); }));
  c.emplace("is_fullscreen", getter([](const WindowInfo& w) { return Json(w.fullscreen); }));
  c.emplace("is_maximized", getter([](const WindowInfo& w) { return Json(w.maximized); }));
  c.emplace("is_minimized", getter([](const WindowInfo& w) { return Json(w.minimized); }));
  c.emplace("is_focused", getter([](const WindowInfo& w) { return Json(w.focused); }));
  c.emplace("is_decorated", getter([](const WindowInfo& w) { return Json(w.decorated); }));
  c.emplace("is_resizable", getter([](const WindowInfo& w) { return Json(w.resizable); }));
  // Reports true only when the window is both maximizable and resizable, the same test
  // internal_toggle_maximize makes.
  c.emplace("is_maximizable", getter([](const WindowInfo& w) { return Json(w.maximizable && w.resizable); }));
  c.emplace("is_minimizable", getter([](const WindowInfo& w) { return Json(w.minimizable); }));
  c.emplace("is_closable", getter([](const WindowInfo& w) { return Json(w.closable); }));
  c.emplace("is_visible", getter([](const WindowInfo& w) { return Json(w.visible); }));
  c.emplace("is_enabled", getter([](const WindowInfo& w) { return Json(w.enabled); }));
  c.emplace("is_always_on_top", getter([](const WindowInfo& w) { return Json(w.always_on_top); }));
  // Every theme other than dark reads as "light".
  c.emplace("theme", getter([](const WindowInfo& w) { return Json(w.theme == Theme::dark ? "dark" : "light"); }));
  // Activities and scenes belong to mobile systems.
  c.emplace("activity_name", getter([](const WindowInfo&) { return Json(nullptr); }));
  c.emplace("scene_identifier", getter([](const WindowInfo&) { return Json(nullptr); }));
}

void add_monitors(Plugin& plugin) {
  auto& c = plugin.commands;
  c.emplace("current_monitor", [](CommandCall call) -> CommandOutcome {
    auto window = target_window(call);
    // Null when the backend finds no monitor for the window.
    if (!window) return std::unexpected(window.error());
    return optional_monitor(backend_of(call).monitor_of_window(*window));
  });
  c.emplace("primary_monitor", [](CommandCall call) -> CommandOutcome {
    // The window is looked up only so that a bad label fails. The primary monitor is the backend's
    // first, and the answer is null when the list is empty.
    if (auto window = target_window(call); !window) return std::unexpected(window.error());
    auto all = backend_of(call).monitors();
    return all.empty() ? Json(nullptr) : monitor_json(all.front());
  });
  c.emplace("available_monitors", [](CommandCall call) -> CommandOutcome {
    if (auto window = target_window(call); !window) return std::unexpected(window.error());
    Json list = Json::array();
    for (const auto& m : backend_of(call).monitors()) list.push_back(monitor_json(m));
    return list;
  });
  c.emplace("monitor_from_point", [](CommandCall call) -> CommandOutcome {
    if (auto window = target_window(call); !window) return std::unexpected(window.error());
    // Both coordinates are read before either is required, so a wrong type fails before a missing
    // value is reported.
    auto x = arguments::optional_number(call, "x");
    if (!x) return std::unexpected(x.error());
    auto y = arguments::optional_number(call, "y");
    if (!y) return std::unexpected(y.error());
    if (!*x) return std::unexpected(arguments::missing(call, "x"));
    if (!*y) return std::unexpected(arguments::missing(call, "y"));
    for (const auto& m : backend_of(call).monitors()) {
      // The test is half-open, and the sums are taken in double. A monitor at x 1920 and width
      // 1920 holds x 1920 but not x 3840. When monitors overlap, the first in the list wins.
      bool inside = **x >= m.position.x && **x < double(m.position.x) + m.size.width && **y >= m.position.y &&
                    **y < double(m.position.y) + m.size.height;
      if (inside) return monitor_json(m);
    }
    return Json(nullptr);
  });
  // Always fails, whatever the arguments are.
  c.emplace("cursor_position", [](CommandCall) -> CommandOutcome {
    // GTK 4 tells the pointer's place only within our own windows, never on the screen.
    return fail("plugin:window|cursor_position is not available: the pointer's screen position is not known", "window");
  });
}

void add_actions(Plugin& plugin) {
  auto& c = plugin.commands;
  // Answers the labels of every open window, taking no label argument.
  c.emplace("get_all_windows", [](CommandCall call) -> CommandOutcome { return Json(backend_of(call).windows()); });
  c.emplace("set_title", action([](const CommandCall& call, Backend& backend, const std::string& window) -> Result<void> {
              // "value" is required, and must be text.
              auto title = arguments::required_text(call, "value");
              if (!title) return std::unexpected(title.error());
              return backend.set_title(window, std::move(*title));
            }));
  c.emplace("set_focus", action([](const CommandCall& call, Backend&, const std::string& window) -> Result<void> {
              // Focusing goes through a WindowHandle over the application's shared state, not
              // through the backend passed in.
              return WindowHandle(state_of(call).shared(), window).set_focus();
            }));
  // GTK 4 leaves the placing of windows to the window manager: centring is not ours to do.
  c.emplace("center", action([](const CommandCall&, Backend&, const std::string&) -> Result<void> { return {}; }));
  c.emplace("set_badge_label", action([](const CommandCall& call, Backend&, const std::string& window) -> Result<void> {
              // An absent "value" is passed on as an empty optional.
              auto label = arguments::optional_text(call, "value");
              if (!label) return std::unexpected(label.error());
              return WindowHandle(state_of(call).shared(), window).set_badge_label(std::move(*label));
            }));
  // The title bar's double click: only a window that may be maximized changes.
  c.emplace("internal_toggle_maximize",
            action([](const CommandCall&, Backend& backend, const std::string& window) -> Result<void> {
              // Reading the window's state first means a failed lookup is answered as that
              // failure.
              auto info = backend.window_info(window);
              if (!info) return std::unexpected(info.error());
              // A window that cannot resize or maximize answers success and stays as it is.
              if (!info->resizable || !info->maximizable) return {};
              return backend.toggle_maximize(window);
            }));
}

}  // namespace

Plugin window_facility() {
  Plugin plugin;
  plugin.name = std::string(FACILITY);
  plugin.page_namespace = std::string(FACILITY);
  // Getters, monitor commands and actions all go into the same command map under "window".
  add_getters(plugin);
  add_monitors(plugin);
  add_actions(plugin);
  return plugin;
}

}  // namespace platform
