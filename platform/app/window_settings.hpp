/*
 * Declares the settings record for one window and the functions that fill it from JSON. Each
 * field's initializer is the value kept when its key is absent. std::optional fields start as none
 * and go back to none on JSON null, while plain fields reject null. read_window_settings maps each
 * camel-case key to one field and leaves other fields untouched.
 */
#pragma once
// The settings record of one window, under its JSON keys, with the framework's defaults.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace platform {

// Chosen by read_window_settings for any url text that lacks a colon after a leading letter.
struct AppPath {
  std::string path;  // inside the embedded assets, e.g. "index.html"
  bool operator==(const AppPath&) const = default;
};
struct ExternalUrl {
  std::string url;
  bool operator==(const ExternalUrl&) const = default;
};
using WindowUrl = std::variant<AppPath, ExternalUrl>;

// The margin form of PreventOverflow; the bool form only switches prevention on or off.
struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const OverflowMargin&) const = default;
};
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
// standard is spelled "default" in JSON.
enum class ScrollBarStyle { standard, fluent_overlay };

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

// Alpha defaults to opaque, matching the colour reader, which sets 255 when only three components
// are given.
struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool operator==(const Color&) const = default;
};

// Each member may be absent in JSON; an absent effects list reads as empty, and the other three
// stay none.
struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
  bool operator==(const WindowEffects&) const = default;
};

struct WindowSettings {
  std::string label = "main";
  bool create = true;
  // Defaults to the embedded index page; a url given in JSON replaces it with either an AppPath or
  // an ExternalUrl.
  WindowUrl url = AppPath{"index.html"};
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  // Width and height are plain doubles, so JSON null for them is a type error, unlike for the
  // optional min and max limits.
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Vellumora Shell";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  // read_theme always yields light or dark, so this stays none only when the key is absent or
  // null.
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<LogicalPosition> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  // Exactly 16 bytes when present, each checked to be in 0..255 when read.
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;

  // The defaulted comparison lets a caller compare a read record with WindowSettings{} field by
  // field.
  bool operator==(const WindowSettings&) const = default;
};

// The record's JSON keys, in field order (61).
extern const std::array<const char*, 61> WINDOW_SETTINGS_KEYS;

// Readers of the enumerated texts: letter case is ignored, unknown texts take the fallback.
Theme read_theme(std::string_view text);                     // "dark", else light
TitleBarStyle read_title_bar_style(std::string_view text);  // "overlay", "transparent", else visible

// Reads a settings object; absent keys keep their defaults. Keys are the camel-case names or
// their kebab-case forms ("min-width"), except windowClassname; "disable_input_accessory_view"
// is accepted as well.
Result<WindowSettings> read_window_settings(const Json& object);

}  // namespace platform
