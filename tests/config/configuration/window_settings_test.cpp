/*
 * Checks the window settings record, its reader and window "main"'s settings against one
 * written-out table. table_column gives the framework defaults for false and window "main"'s
 * values for true. The tests compare it with main_window_settings, with a default-constructed
 * record, and with what the reader gives for an empty object. The remaining tests exercise the
 * reader: the order and count of its keys, the enumerated texts, camel, kebab and snake key forms,
 * refused input, and null for every key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/main_window.hpp"
#include "platform/app/window_settings.hpp"

namespace {

using platform::Json;
using platform::WindowSettings;

// The record's table, written out: field by field, the framework's default and window "main"'s
// value (the two differ only where `main` chooses).
WindowSettings table_column(bool main) {
  using namespace platform;
  // C++ requires designated initialisers in declaration order, so this list shows the field order,
  // and the key list in the second test follows it name for name.
  return WindowSettings{
      .label = "main",
      .create = true,
      .url = AppPath{"index.html"},
      .user_agent = std::nullopt,
      .drag_drop_enabled = true,
      .center = main ? true : false,
      .x = std::nullopt,
      .y = std::nullopt,
      .width = main ? 1280.0 : 800.0,
      .height = main ? 832.0 : 600.0,
      .min_width = main ? std::optional(880.0) : std::nullopt,
      .min_height = main ? std::optional(600.0) : std::nullopt,
      .max_width = std::nullopt,
      .max_height = std::nullopt,
      .prevent_overflow = std::nullopt,
      .resizable = true,
      .maximizable = true,
      .minimizable = true,
      .closable = true,
      .title = main ? "Vellumora" : "Vellumora Shell",
      .fullscreen = false,
      .focus = true,
      .focusable = true,
      .transparent = false,
      .maximized = false,
      .visible = true,
      .decorations = true,
      .always_on_bottom = false,
      .always_on_top = false,
      .visible_on_all_workspaces = false,
      .content_protected = false,
      .skip_taskbar = false,
      .window_classname = std::nullopt,
      .theme = main ? std::optional(Theme::light) : std::nullopt,
      .title_bar_style = main ? TitleBarStyle::overlay : TitleBarStyle::visible,
      .traffic_light_position = main ? std::optional(LogicalPosition{18, 22}) : std::nullopt,
      .hidden_title = main ? true : false,
      .accept_first_mouse = main ? true : false,
      .tabbing_identifier = std::nullopt,
      .additional_browser_args = std::nullopt,
      .shadow = true,
      .window_effects = std::nullopt,
      .incognito = false,
      .parent = std::nullopt,
      .proxy_url = std::nullopt,
      .zoom_hotkeys_enabled = false,
      .browser_extensions_enabled = false,
      .use_https_scheme = false,
      .devtools = std::nullopt,
      .background_color = main ? std::optional(Color{248, 248, 246, 255}) : std::nullopt,
      .background_throttling = std::nullopt,
      .javascript_disabled = false,
      .allow_link_preview = true,
      .disable_input_accessory_view = false,
      .data_directory = std::nullopt,
      .data_store_identifier = std::nullopt,
      .scroll_bar_style = ScrollBarStyle::standard,
      .activity_name = std::nullopt,
      .created_by_activity_name = std::nullopt,
      .requested_by_scene_identifier = std::nullopt,
      .general_autofill_enabled = true,
  };
}

TEST(MainWindow, HoldsTheTablesValues) {
  // Every field of window "main" must match: size 1280 × 832 with a minimum of 880 × 600, centred,
  // light theme, an overlay title bar with hidden title, traffic lights at (18, 22), and an opaque
  // background colour.
  EXPECT_EQ(vellumora::config::main_window_settings(), table_column(true));
}

TEST(WindowSettingsReader, DefaultsAreTheTablesAndKeysAreInFieldOrder) {
  // A default-constructed record and a record read from an empty object must both equal the
  // default column, so every absent key falls back to the record's own default.
  EXPECT_EQ(WindowSettings{}, table_column(false));
  auto read = platform::read_window_settings(Json::object());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, table_column(false));
  const std::vector<std::string> keys = {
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
      "generalAutofillEnabled"};
  // The reader's key list, in order, must be the camel-case name of each field in declaration
  // order.
  EXPECT_EQ(std::vector<std::string>(platform::WINDOW_SETTINGS_KEYS.begin(), platform::WINDOW_SETTINGS_KEYS.end()),
            keys);
}

// read_theme and read_title_bar_style ignore case but not surrounding spaces. Empty and unknown
// texts fall back to light and visible, and each text is fed to both readers.
TEST(WindowSettingsReader, EnumeratedTexts) {
  struct Case {
    const char* text;
    platform::Theme theme;
    platform::TitleBarStyle style;
  } cases[] = {
      {"dark", platform::Theme::dark, platform::TitleBarStyle::visible},
      {"DARK", platform::Theme::dark, platform::TitleBarStyle::visible},
      {"overlay", platform::Theme::light, platform::TitleBarStyle::overlay},
      {"Overlay", platform::Theme::light, platform::TitleBarStyle::overlay},
      {"TRANSPARENT", platform::Theme::light, platform::TitleBarStyle::transparent},
      {"light", platform::Theme::light, platform::TitleBarStyle::visible},
      {"", platform::Theme::light, platform::TitleBarStyle::visible},
      {" dark", platform::Theme::light, platform::TitleBarStyle::visible},
      {"something", platform::Theme::light, platform::TitleBarStyle::visible},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::read_theme(c.text), c.theme) << c.text;
    EXPECT_EQ(platform::read_title_bar_style(c.text), c.style) << c.text;
  }
}

TEST(WindowSettingsReader, CamelAndKebabKeys) {
  // Key forms may be mixed in one object: kebab "min-width", camel "minHeight" and snake
  // "disable_input_accessory_view" are all read.
  auto read = platform::read_window_settings(Json::parse(R"({
    "label": "other", "min-width": 10, "minHeight": 20, "title-bar-style": "OVERLAY",
    "theme": "Dark", "background-color": [1, 2, 3], "disable_input_accessory_view": true,
    "trafficLightPosition": {"x": 1, "y": 2}, "url": "https://example.org/x", "devtools": null
  })"));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->label, "other");
  EXPECT_EQ(read->min_width, 10);
  EXPECT_EQ(read->min_height, 20);
  EXPECT_EQ(read->title_bar_style, platform::TitleBarStyle::overlay);
  EXPECT_EQ(read->theme, platform::Theme::dark);
  // A three-element colour gets alpha 255.
  EXPECT_EQ(read->background_color, (platform::Color{1, 2, 3, 255}));
  EXPECT_TRUE(read->disable_input_accessory_view);
  // A full address is read as an external URL rather than an app path.
  EXPECT_EQ(read->url, platform::WindowUrl(platform::ExternalUrl{"https://example.org/x"}));
  // An explicit null for an optional field reads as none.
  EXPECT_FALSE(read->devtools);
  EXPECT_EQ(read->width, 800);  // absent keys keep their defaults
}

TEST(WindowSettingsReader, RefusesWhatItCannotRead) {
  // Each must be refused: a wrongly typed value, a number for a boolean, an unknown key, a
  // two-element colour, an unknown scroll bar style, and a top-level array.
  const char* bad[] = {
      R"({"window-classname": "x"})",  // the one key without a kebab form
      R"({"width": "wide"})",
      R"({"resizable": 1})",
      R"({"unknownKey": true})",
      R"({"backgroundColor": [1, 2]})",
      R"({"scrollBarStyle": "fancy"})",
      R"([])",
  };
  for (const char* text : bad) EXPECT_FALSE(platform::read_window_settings(Json::parse(text))) << text;
  // The same key in camel form is read.
  auto named = platform::read_window_settings(Json::parse(R"({"windowClassname": "x"})"));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->window_classname, "x");
}

TEST(WindowSettingsReader, KeysCoverEveryField) {
  // 61 keys, one per field of the table.
  EXPECT_EQ(platform::WINDOW_SETTINGS_KEYS.size(), 61u);
  // Every key is known: null reads as "none" for optional fields and is refused, as a value of
  // the wrong type, for the others.
  for (const char* key : platform::WINDOW_SETTINGS_KEYS) {
    auto read = platform::read_window_settings(Json::object({{key, nullptr}}));
    if (!read) {
      // A refused null must fail on its type and not as an unknown key, so every listed key is
      // recognised.
      EXPECT_EQ(read.error().message.find("unknown"), std::string::npos) << key;
    }
  }
}

}  // namespace
