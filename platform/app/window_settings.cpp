/*
 * Turns a JSON object into a WindowSettings record, one key at a time. readers() builds a table
 * once, pairing every accepted camel-case key with a Reader closure that type-checks the value and
 * writes one field. plain, opt and optional_field make most of those closures from the typed as<T>
 * converters, and a few keys have hand-written readers. read_window_settings looks each incoming
 * key up in that table, also accepting its kebab-case form. It stops at the first unknown key or
 * bad value, so a caller gets either a fully read record or one Error naming the key.
 */
#include "platform/app/window_settings.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>

namespace platform {

// Holds the same 61 names, in the same order, as the reader table built by readers() below; a key
// added there needs adding here too, along with the count here and in the header.
const std::array<const char*, 61> WINDOW_SETTINGS_KEYS = {
    "label", "create", "url", "userAgent", "dragDropEnabled", "center", "x", "y", "width",
    "height", "minWidth", "minHeight", "maxWidth", "maxHeight", "preventOverflow", "resizable",
    "maximizable", "minimizable", "closable", "title", "fullscreen", "focus", "focusable",
    "transparent", "maximized", "visible", "decorations", "alwaysOnBottom", "alwaysOnTop",
    "visibleOnAllWorkspaces", "contentProtected", "skipTaskbar", "windowClassname", "theme",
    "titleBarStyle", "trafficLightPosition", "hiddenTitle", "acceptFirstMouse",
    "tabbingIdentifier", "additionalBrowserArgs", "shadow", "windowEffects", "incognito",
    "parent", "proxyUrl", "zoomHotkeysEnabled", "browserExtensionsEnabled", "useHttpsScheme",
    "devtools", "backgroundColor", "backgroundThrottling", "javascriptDisabled",
    "allowLinkPreview", "disableInputAccessoryView", "dataDirectory", "dataStoreIdentifier",
    "scrollBarStyle", "activityName", "createdByActivityName", "requestedBySceneIdentifier",
    "generalAutofillEnabled",
};

namespace {

// Lowers each byte on its own; the lambda takes unsigned char because std::tolower is undefined
// for negative values other than EOF.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Puts a hyphen before each upper-case letter and lowers it, so "minWidth" gives "min-width" and
// "visibleOnAllWorkspaces" gives "visible-on-all-workspaces"; an all-lower name such as "x" comes
// back unchanged, so its kebab form equals the key itself.
std::string kebab(std::string_view camel) {
  std::string out;
  for (char c : camel) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      out += '-';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

using Reader = std::function<Result<void>(const Json&, WindowSettings&)>;

// Every type failure goes through here so messages share one shape: key "width" with "a number"
// gives "window setting `width` must be a number", tagged "window-settings".
Error type_error(std::string_view key, std::string_view expected) {
  return Error{"window setting `" + std::string(key) + "` must be " + std::string(expected),
               "window-settings"};
}

// Typed converters used by plain and opt; only bool, double and std::string are specialised, so a
// field of any other type needs its own reader in the table.
template <class T>
Result<T> as(const Json& v, std::string_view key);

template <>
Result<bool> as<bool>(const Json& v, std::string_view key) {
  if (!v.is_boolean()) return std::unexpected(type_error(key, "a boolean"));
  return v.get<bool>();
}
template <>
Result<double> as<double>(const Json& v, std::string_view key) {
  if (!v.is_number()) return std::unexpected(type_error(key, "a number"));
  return v.get<double>();
}
template <>
Result<std::string> as<std::string>(const Json& v, std::string_view key) {
  if (!v.is_string()) return std::unexpected(type_error(key, "a string"));
  return v.get<std::string>();
}

// Reads a colour from an array of 3 or 4 whole numbers in 0..255 or from a "#rrggbb"/"#rrggbbaa"
// hex string, with alpha 255 when not given. [255, 128, 0] and "#ff8000" both give {255, 128, 0,
// 255}, while [256, 0, 0], [-1, 0, 0] or "#ff80" fall through to the error.
Result<Color> as_color(const Json& v, std::string_view key) {
  // The byte test runs over every element before any get<std::uint8_t>(), so the narrowing reads
  // below never see a value above 255 or a negative one.
  auto byte = [](const Json& n) { return n.is_number_unsigned() && n.get<std::uint64_t>() <= 255; };
  if (v.is_array() && (v.size() == 3 || v.size() == 4) && std::ranges::all_of(v, byte)) {
    Color c{v[0].get<std::uint8_t>(), v[1].get<std::uint8_t>(), v[2].get<std::uint8_t>(), 255};
    if (v.size() == 4) c.alpha = v[3].get<std::uint8_t>();
    return c;
  }
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    // The hex-digit check covers every character after '#', so std::stoul below always gets two
    // valid digits; for "#ff8000", hex(1) is 255, hex(3) is 128 and hex(5) is 0.
    if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9) &&
        std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isxdigit(c); })) {
      auto hex = [&](std::size_t at) {
        return static_cast<std::uint8_t>(std::stoul(s.substr(at, 2), nullptr, 16));
      };
      return Color{hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : std::uint8_t{255}};
    }
  }
  return std::unexpected(type_error(key, "a colour ([r, g, b(, a)] or \"#rrggbb(aa)\")"));
}

// Optional fields take JSON null as "none".
template <class T, class F>
Reader optional_field(std::optional<T> WindowSettings::*member, F read) {
  // The closure captures the member pointer and the parser; a failed parse returns its Error
  // before any assignment, so the field keeps whatever value it had.
  return [member, read](const Json& v, WindowSettings& w) -> Result<void> {
    if (v.is_null()) {
      w.*member = std::nullopt;
      return {};
    }
    auto value = read(v);
    if (!value) return std::unexpected(value.error());
    w.*member = std::move(*value);
    return {};
  };
}

// Reader for a non-optional field: as<T> is called directly, so JSON null is rejected as a type
// error like any other wrong type.
template <class T>
Reader plain(T WindowSettings::*member, std::string_view key) {
  return [member, key](const Json& v, WindowSettings& w) -> Result<void> {
    auto value = as<T>(v, key);
    if (!value) return std::unexpected(value.error());
    w.*member = std::move(*value);
    return {};
  };
}

// Reader for an optional field whose value type has an as<T> specialisation: null clears the field
// and anything else must pass as<T>.
template <class T>
Reader opt(std::optional<T> WindowSettings::*member, std::string_view key) {
  return optional_field(member, [key](const Json& v) { return as<T>(v, key); });
}

// Matches the text exactly and with case, unlike read_theme and read_title_bar_style; a non-string
// and an unlisted text yield the same error.
template <class E, std::size_t N>
Result<E> as_enum(const Json& v, std::string_view key,
                  const std::array<std::pair<std::string_view, E>, N>& names) {
  if (v.is_string()) {
    for (auto [name, value] : names)
      if (v.get<std::string>() == name) return value;
  }
  return std::unexpected(type_error(key, "one of its named values"));
}

// Builds the key-to-reader table that read_window_settings scans; the scan takes the first name
// that matches, so the order of entries decides ties.
std::vector<std::pair<std::string_view, Reader>> readers() {
  using W = WindowSettings;
  std::vector<std::pair<std::string_view, Reader>> r;
  r.emplace_back("label", plain(&W::label, "label"));
  r.emplace_back("create", plain(&W::create, "create"));
  // Picks the variant from the text alone: a colon after a leading letter marks an absolute URL. A
  // text starting "https:" has its colon at 5 and begins with 'h', so it becomes an ExternalUrl,
  // while "index.html" or "/app/page" becomes an AppPath. Null is rejected because url is not
  // optional.
  r.emplace_back("url", [](const Json& v, W& w) -> Result<void> {
    auto text = as<std::string>(v, "url");
    if (!text) return std::unexpected(text.error());
    auto colon = text->find(':');
    bool absolute = colon != std::string::npos && colon > 0 &&
                    std::isalpha(static_cast<unsigned char>((*text)[0]));
    if (absolute) {
      w.url = ExternalUrl{*text};
    } else {
      w.url = AppPath{*text};
    }
    return {};
  });
  r.emplace_back("userAgent", opt(&W::user_agent, "userAgent"));
  r.emplace_back("dragDropEnabled", plain(&W::drag_drop_enabled, "dragDropEnabled"));
  r.emplace_back("center", plain(&W::center, "center"));
  r.emplace_back("x", opt(&W::x, "x"));
  r.emplace_back("y", opt(&W::y, "y"));
  r.emplace_back("width", plain(&W::width, "width"));
  r.emplace_back("height", plain(&W::height, "height"));
  r.emplace_back("minWidth", opt(&W::min_width, "minWidth"));
  r.emplace_back("minHeight", opt(&W::min_height, "minHeight"));
  r.emplace_back("maxWidth", opt(&W::max_width, "maxWidth"));
  r.emplace_back("maxHeight", opt(&W::max_height, "maxHeight"));
  // A boolean switches overflow prevention on or off; an object needs unsigned "width" and
  // "height" and becomes an OverflowMargin, with other members ignored. {"width": -5, "height": 0}
  // fails because a negative number is not unsigned.
  r.emplace_back("preventOverflow", optional_field(&W::prevent_overflow, [](const Json& v) -> Result<PreventOverflow> {
    if (v.is_boolean()) return PreventOverflow{v.get<bool>()};
    if (v.is_object() && v.contains("width") && v.contains("height") &&
        v["width"].is_number_unsigned() && v["height"].is_number_unsigned())
      return PreventOverflow{OverflowMargin{v["width"].get<std::uint32_t>(), v["height"].get<std::uint32_t>()}};
    return std::unexpected(type_error("preventOverflow", "a boolean or {width, height}"));
  }));
  r.emplace_back("resizable", plain(&W::resizable, "resizable"));
  r.emplace_back("maximizable", plain(&W::maximizable, "maximizable"));
  r.emplace_back("minimizable", plain(&W::minimizable, "minimizable"));
  r.emplace_back("closable", plain(&W::closable, "closable"));
  r.emplace_back("title", plain(&W::title, "title"));
  r.emplace_back("fullscreen", plain(&W::fullscreen, "fullscreen"));
  r.emplace_back("focus", plain(&W::focus, "focus"));
  r.emplace_back("focusable", plain(&W::focusable, "focusable"));
  r.emplace_back("transparent", plain(&W::transparent, "transparent"));
  r.emplace_back("maximized", plain(&W::maximized, "maximized"));
  r.emplace_back("visible", plain(&W::visible, "visible"));
  r.emplace_back("decorations", plain(&W::decorations, "decorations"));
  r.emplace_back("alwaysOnBottom", plain(&W::always_on_bottom, "alwaysOnBottom"));
  r.emplace_back("alwaysOnTop", plain(&W::always_on_top, "alwaysOnTop"));
  r.emplace_back("visibleOnAllWorkspaces", plain(&W::visible_on_all_workspaces, "visibleOnAllWorkspaces"));
  r.emplace_back("contentProtected", plain(&W::content_protected, "contentProtected"));
  r.emplace_back("skipTaskbar", plain(&W::skip_taskbar, "skipTaskbar"));
  r.emplace_back("windowClassname", opt(&W::window_classname, "windowClassname"));
  // Any string passes: read_theme ignores case and maps every text other than "dark" to light, so
  // "Dark" gives dark and "system" gives light. Null leaves the theme unset.
  r.emplace_back("theme", optional_field(&W::theme, [](const Json& v) -> Result<Theme> {
    auto text = as<std::string>(v, "theme");
    if (!text) return std::unexpected(text.error());
    return read_theme(*text);
  }));
  // Hand-written because the text goes through read_title_bar_style; the field is not optional, so
  // null is a type error and unknown texts fall back to visible.
  r.emplace_back("titleBarStyle", [](const Json& v, W& w) -> Result<void> {
    auto text = as<std::string>(v, "titleBarStyle");
    if (!text) return std::unexpected(text.error());
    w.title_bar_style = read_title_bar_style(*text);
    return {};
  });
  // Both coordinates must be numbers, and integers are accepted and stored as double; other
  // members of the object are ignored.
  r.emplace_back("trafficLightPosition", optional_field(&W::traffic_light_position, [](const Json& v) -> Result<LogicalPosition> {
    if (v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() && v["y"].is_number())
      return LogicalPosition{v["x"].get<double>(), v["y"].get<double>()};
    return std::unexpected(type_error("trafficLightPosition", "{x, y}"));
  }));
  r.emplace_back("hiddenTitle", plain(&W::hidden_title, "hiddenTitle"));
  r.emplace_back("acceptFirstMouse", plain(&W::accept_first_mouse, "acceptFirstMouse"));
  r.emplace_back("tabbingIdentifier", opt(&W::tabbing_identifier, "tabbingIdentifier"));
  r.emplace_back("additionalBrowserArgs", opt(&W::additional_browser_args, "additionalBrowserArgs"));
  r.emplace_back("shadow", plain(&W::shadow, "shadow"));
  // Every member of the object may be left out: a missing "effects" leaves an empty list, and a
  // missing or null state, radius or color stays none. Errors name the nested key, such as
  // "windowEffects.radius", and unknown members are ignored.
  r.emplace_back("windowEffects", optional_field(&W::window_effects, [](const Json& v) -> Result<WindowEffects> {
    if (!v.is_object()) return std::unexpected(type_error("windowEffects", "an object"));
    WindowEffects e;
    if (auto it = v.find("effects"); it != v.end()) {
      if (!it->is_array() || !std::ranges::all_of(*it, [](const Json& x) { return x.is_string(); }))
        return std::unexpected(type_error("windowEffects.effects", "a list of texts"));
      for (const auto& x : *it) e.effects.push_back(x.get<std::string>());
    }
    if (auto it = v.find("state"); it != v.end() && !it->is_null()) {
      if (!it->is_string()) return std::unexpected(type_error("windowEffects.state", "a string"));
      e.state = it->get<std::string>();
    }
    if (auto it = v.find("radius"); it != v.end() && !it->is_null()) {
      if (!it->is_number()) return std::unexpected(type_error("windowEffects.radius", "a number"));
      e.radius = it->get<double>();
    }
    if (auto it = v.find("color"); it != v.end() && !it->is_null()) {
      auto c = as_color(*it, "windowEffects.color");
      if (!c) return std::unexpected(c.error());
      e.color = *c;
    }
    return e;
  }));
  r.emplace_back("incognito", plain(&W::incognito, "incognito"));
  r.emplace_back("parent", opt(&W::parent, "parent"));
  r.emplace_back("proxyUrl", opt(&W::proxy_url, "proxyUrl"));
  r.emplace_back("zoomHotkeysEnabled", plain(&W::zoom_hotkeys_enabled, "zoomHotkeysEnabled"));
  r.emplace_back("browserExtensionsEnabled", plain(&W::browser_extensions_enabled, "browserExtensionsEnabled"));
  r.emplace_back("useHttpsScheme", plain(&W::use_https_scheme, "useHttpsScheme"));
  r.emplace_back("devtools", opt(&W::devtools, "devtools"));
  r.emplace_back("backgroundColor", optional_field(&W::background_color, [](const Json& v) {
    return as_color(v, "backgroundColor");
  }));
  // Only the three lower-case names match; "Suspend" is rejected by as_enum's case-sensitive
  // comparison.
  r.emplace_back("backgroundThrottling", optional_field(&W::background_throttling, [](const Json& v) {
    static constexpr std::array<std::pair<std::string_view, BackgroundThrottling>, 3> names{{
        {"disabled", BackgroundThrottling::disabled},
        {"suspend", BackgroundThrottling::suspend},
        {"throttle", BackgroundThrottling::throttle}}};
    return as_enum(v, "backgroundThrottling", names);
  }));
  r.emplace_back("javascriptDisabled", plain(&W::javascript_disabled, "javascriptDisabled"));
  r.emplace_back("allowLinkPreview", plain(&W::allow_link_preview, "allowLinkPreview"));
  r.emplace_back("disableInputAccessoryView", plain(&W::disable_input_accessory_view, "disableInputAccessoryView"));
  r.emplace_back("dataDirectory", opt(&W::data_directory, "dataDirectory"));
  // Needs exactly 16 entries, each a whole number in 0..255; the whole array is checked before
  // copying, so a bad entry never leaves a partly filled identifier.
  r.emplace_back("dataStoreIdentifier", optional_field(&W::data_store_identifier, [](const Json& v) -> Result<std::array<std::uint8_t, 16>> {
    auto byte = [](const Json& n) { return n.is_number_unsigned() && n.get<std::uint64_t>() <= 255; };
    if (!v.is_array() || v.size() != 16 || !std::ranges::all_of(v, byte))
      return std::unexpected(type_error("dataStoreIdentifier", "16 bytes"));
    std::array<std::uint8_t, 16> id{};
    for (std::size_t i = 0; i < 16; ++i) id[i] = v[i].get<std::uint8_t>();
    return id;
  }));
  // The JSON text "default" maps to ScrollBarStyle::standard; the field has no none state, so null
  // fails like any other non-string.
  r.emplace_back("scrollBarStyle", [](const Json& v, W& w) -> Result<void> {
    static constexpr std::array<std::pair<std::string_view, ScrollBarStyle>, 2> names{{
        {"default", ScrollBarStyle::standard}, {"fluentOverlay", ScrollBarStyle::fluent_overlay}}};
    auto value = as_enum(v, "scrollBarStyle", names);
    if (!value) return std::unexpected(value.error());
    w.scroll_bar_style = *value;
    return {};
  });
  r.emplace_back("activityName", opt(&W::activity_name, "activityName"));
  r.emplace_back("createdByActivityName", opt(&W::created_by_activity_name, "createdByActivityName"));
  r.emplace_back("requestedBySceneIdentifier", opt(&W::requested_by_scene_identifier, "requestedBySceneIdentifier"));
  r.emplace_back("generalAutofillEnabled", plain(&W::general_autofill_enabled, "generalAutofillEnabled"));
  return r;
}

}  // namespace

// Compares the lowered text, so "DARK" and "dark" both give dark and every other text gives light.
Theme read_theme(std::string_view text) {
  return lower(text) == "dark" ? Theme::dark : Theme::light;
}

TitleBarStyle read_title_bar_style(std::string_view text) {
  std::string name = lower(text);
  if (name == "overlay") return TitleBarStyle::overlay;
  if (name == "transparent") return TitleBarStyle::transparent;
  return TitleBarStyle::visible;
}

// A non-object input fails at once. Keys are handled in the order items() yields them, and the
// first unknown key or failing reader ends the call with that Error, discarding the partly filled
// record.
Result<WindowSettings> read_window_settings(const Json& object) {
  if (!object.is_object()) return fail("window settings must be an object", "window-settings");
  // Built on first use and then shared; C++ runs the initialisation of a function-local static
  // once, even with concurrent callers.
  static const auto table = readers();
  WindowSettings settings;
  // Each key is compared against the names in a linear scan that recomputes kebab(name) at every
  // step, so one key costs at most 61 comparisons.
  for (const auto& [key, value] : object.items()) {
    const Reader* reader = nullptr;
    for (const auto& [name, read] : table) {
      // windowClassname is the one name whose kebab form is refused, so "window-classname" is
      // reported as unknown, while "min-width" still matches "minWidth".
      bool kebab_ok = name != "windowClassname" && key == kebab(name);
      // The snake-case spelling is accepted for this single key; no other snake_case spelling
      // matches.
      bool alias = name == "disableInputAccessoryView" && key == "disable_input_accessory_view";
      if (key == name || kebab_ok || alias) {
        reader = &read;
        break;
      }
    }
    if (reader == nullptr) return fail("unknown window setting `" + key + "`", "window-settings");
    // Readers write straight into settings, so when both "minWidth" and "min-width" appear,
    // whichever items() yields later wins.
    if (auto done = (*reader)(value, settings); !done) return std::unexpected(done.error());
  }
  return settings;
}

}  // namespace platform
