// The window facility: what a page may learn about a window and the few changes it may make.
// A command acts on the calling web view's window, or on the window its "label" names.
#include <algorithm>

#include "platform/ipc/typed_arguments.hpp"
#include "platform/app/core_facilities.hpp"
#include "platform/app/state.hpp"

namespace platform {
namespace {

// Used as the plugin's name.
constexpr std::string_view FACILITY = "window";

Json size_json(PhysicalSize s) { return Json{{"width", s.width}, {"height", s.height}}; }
Json position_json(PhysicalPosition p) { return Json{{"x", p.x}, {"y", p.y}}; }

// Builds the monitor object the page receives: name (null when unknown), position, size, the work
// area as a nested position and size, and the scale factor.
Json monitor_json(const MonitorInfo& m) {
  return Json{{"name", m.name ? Json(*m.name) : Json(nullptr)},
              {"position", position_json(m.position)},
              {"size", size_json(m.size)},
              {"workArea", {{"position", position_json(m.work_position)}, {"size", size_json(m.work_size)}}},
              {"scaleFactor", m.scale_factor}};
}

// A missing monitor becomes JSON null.
Json optional_monitor(const std::optional<MonitorInfo>& m) { return m ? monitor_json(*m) : Json(nullptr); }

Backend& backend_of(const CommandRequest& request) { return *request.webview.app().state()->backend; }

// The window the command is about; answers the failure itself when there is none.
std::optional<std::string> target_window(CommandRequest& request) {
  // A "label" that is present but not text rejects the request here.
  auto label = arguments::optional_text(request, "label");
  if (!label) {
    arguments::reject(request, label.error());
    return std::nullopt;
  }
  // Without a label, the calling web view's window is used; a web view with no hosting window is
  // rejected.
  if (!*label) {
    if (auto own = backend_of(request).window_of_webview(request.webview.label())) return own;
    request.reply.reject("the calling web view has no window");
    return std::nullopt;
  }
  // A named window must be among the backend's open windows; this check does not require it to
  // host a web view.
  auto open = backend_of(request).windows();
  if (std::ranges::find(open, **label) == open.end()) {
    request.reply.reject("window \"" + **label + "\" not found");
    return std::nullopt;
  }
  return std::move(*label);
}

// A getter answering from the target window's state.
PluginCommand getter(Json (*answer)(const WindowInfo&)) {
  // Each getter checks the target, fetches the window's state afresh and answers what the selector
  // picks from it; a failed fetch is rejected with the backend's error.
  return [answer](CommandRequest request) {
    auto window = target_window(request);
    if (!window) return;
    auto info = backend_of(request).window_info(*window);
    if (!info) return arguments::reject(request, info.error());
    request.reply.resolve(answer(*info));
  };
}

// Positions are the display server's to give; Wayland keeps them to itself.
PluginCommand position_getter(std::string_view command, std::optional<PhysicalPosition> WindowInfo::*field) {
  return [command, field](CommandRequest request) {
    auto window = target_window(request);
    if (!window) return;
    auto info = backend_of(request).window_info(*window);
    if (!info) return arguments::reject(request, info.error());
    // The pointer to member picks the inner or outer position; an empty one means the display
    // server gave none, so the reply is, e.g., plugin:window|outer_position is not available on
    // this display server.
    const auto& position = (*info).*field;
    if (!position) {
      request.reply.reject("plugin:window|" + std::string(command) + " is not available on this display server");
      return;
    }
    request.reply.resolve(position_json(*position));
  };
}

// Runs `act` on the target window and answers null, or the failure.
PluginCommand action(Result<void> (*act)(CommandRequest&, Backend&, const std::string& window)) {
  // Any failure from the target lookup, the argument reading or the backend ends in a rejection;
  // success answers null.
  return [act](CommandRequest request) {
    auto window = target_window(request);
    if (!window) return;
    if (auto done = act(request, backend_of(request), *window); !done) return arguments::reject(request, done.error());
    request.reply.resolve(nullptr);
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
  // A window that cannot be resized reports not maximizable even when its maximizable flag is set,
  // matching internal_toggle_maximize below.
  c.emplace("is_maximizable", getter([](const WindowInfo& w) { return Json(w.maximizable && w.resizable); }));
  c.emplace("is_minimizable", getter([](const WindowInfo& w) { return Json(w.minimizable); }));
  c.emplace("is_closable", getter([](const WindowInfo& w) { return Json(w.closable); }));
  c.emplace("is_visible", getter([](const WindowInfo& w) { return Json(w.visible); }));
  c.emplace("is_enabled", getter([](const WindowInfo& w) { return Json(w.enabled); }));
  c.emplace("is_always_on_top", getter([](const WindowInfo& w) { return Json(w.always_on_top); }));
  // Any theme other than dark reads as light.
  c.emplace("theme", getter([](const WindowInfo& w) { return Json(w.theme == Theme::dark ? "dark" : "light"); }));
  // Activities and scenes belong to mobile systems.
  c.emplace("activity_name", getter([](const WindowInfo&) { return Json(nullptr); }));
  c.emplace("scene_identifier", getter([](const WindowInfo&) { return Json(nullptr); }));
}

void add_monitors(Plugin& plugin) {
  auto& c = plugin.commands;
  c.emplace("current_monitor", [](CommandRequest request) {
    auto window = target_window(request);
    if (!window) return;
    request.reply.resolve(optional_monitor(backend_of(request).monitor_of_window(*window)));
  });
  // The target lookup only checks the label; the answer is the first monitor in the backend's
  // list, or null when there are none.
  c.emplace("primary_monitor", [](CommandRequest request) {
    if (!target_window(request)) return;
    auto all = backend_of(request).monitors();
    request.reply.resolve(all.empty() ? Json(nullptr) : monitor_json(all.front()));
  });
  c.emplace("available_monitors", [](CommandRequest request) {
    // Checks the label, then answers every monitor in the backend's order.
    if (!target_window(request)) return;
    Json list = Json::array();
    for (const auto& m : backend_of(request).monitors()) list.push_back(monitor_json(m));
    request.reply.resolve(list);
  });
  c.emplace("monitor_from_point", [](CommandRequest request) {
    if (!target_window(request)) return;
    // Both coordinates are read before either is required, so a badly typed y is reported even
    // when x is missing.
    auto x = arguments::optional_number(request, "x");
    if (!x) return arguments::reject(request, x.error());
    auto y = arguments::optional_number(request, "y");
    if (!y) return arguments::reject(request, y.error());
    if (!*x) return arguments::reject(request, arguments::missing(request, "x"));
    if (!*y) return arguments::reject(request, arguments::missing(request, "y"));
    for (const auto& m : backend_of(request).monitors()) {
      // Each monitor covers a half-open rectangle: one at x 0 with width 1920 holds x 1919.5 but
      // not 1920, which falls to the next monitor or to null.
      bool inside = **x >= m.position.x && **x < double(m.position.x) + m.size.width && **y >= m.position.y &&
                    **y < double(m.position.y) + m.size.height;
      if (inside) return request.reply.resolve(monitor_json(m));
    }
    // A point outside every monitor answers null.
    request.reply.resolve(nullptr);
  });
  c.emplace("cursor_position", [](CommandRequest request) {
    // GTK 4 tells the pointer's place only within our own windows, never on the screen.
    request.reply.reject("plugin:window|cursor_position is not available: the pointer's screen position is not known");
  });
}

void add_actions(Plugin& plugin) {
  auto& c = plugin.commands;
  // Answers every open window label and does no target lookup.
  c.emplace("get_all_windows", [](CommandRequest request) { request.reply.resolve(Json(backend_of(request).windows())); });
  c.emplace("set_title", action([](CommandRequest& request, Backend& backend, const std::string& window) -> Result<void> {
              // The value is required text; its absence or wrong type fails through the action
              // wrapper.
              auto title = arguments::required_text(request, "value");
              if (!title) return std::unexpected(title.error());
              return backend.set_title(window, std::move(*title));
            }));
  // Goes through WindowHandle, which hands the label to the backend's focus.
  c.emplace("set_focus", action([](CommandRequest& request, Backend&, const std::string& window) -> Result<void> {
              return WindowHandle(request.webview.app().state(), window).set_focus();
            }));
  // GTK 4 leaves the placing of windows to the window manager: centring is not ours to do.
  c.emplace("center", action([](CommandRequest&, Backend&, const std::string&) -> Result<void> { return {}; }));
  // An absent or null value clears the badge, since WindowHandle::set_badge_label takes none to
  // remove it.
  c.emplace("set_badge_label", action([](CommandRequest& request, Backend&, const std::string& window) -> Result<void> {
              auto label = arguments::optional_text(request, "value");
              if (!label) return std::unexpected(label.error());
              return WindowHandle(request.webview.app().state(), window).set_badge_label(std::move(*label));
            }));
  // The title bar's double click: only a window that may be maximized changes.
  c.emplace("internal_toggle_maximize",
            action([](CommandRequest&, Backend& backend, const std::string& window) -> Result<void> {
              // Reads fresh state, so a window made non-resizable since the title bar was drawn is
              // left as it is.
              auto info = backend.window_info(window);
              if (!info) return std::unexpected(info.error());
              // A window that may not be maximized answers success, not a failure.
              if (!info->resizable || !info->maximizable) return {};
              return backend.toggle_maximize(window);
            }));
}

}  // namespace

// Assembles the window plugin: getters, monitor commands and actions share one command map, and
// emplace keeps the first entry if a name repeats.
Plugin window_facility() {
  Plugin plugin;
  plugin.name = std::string(FACILITY);
  add_getters(plugin);
  add_monitors(plugin);
  add_actions(plugin);
  return plugin;
}

}  // namespace platform
