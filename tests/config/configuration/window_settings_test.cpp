#include <gtest/gtest.h>

#include "config/main_window.hpp"
#include "platform/app/window_settings.hpp"

namespace {

using platform::Json;
using platform::WindowSettings;

TEST(MainWindow, DepartsFromTheDefaultsExactlyWhereChosen) {
  WindowSettings expected;  // the framework's defaults
  expected.center = true;
  expected.width = 1280;
  expected.height = 832;
  expected.min_width = 880;
  expected.min_height = 600;
  expected.title = "Vellumora";
  expected.theme = platform::Theme::light;
  expected.title_bar_style = platform::TitleBarStyle::overlay;
  expected.traffic_light_position = platform::LogicalPosition{18, 22};
  expected.hidden_title = true;
  expected.accept_first_mouse = true;
  expected.background_color = platform::Color{248, 248, 246, 255};
  WindowSettings main = vellumora::config::main_window_settings();
  EXPECT_EQ(main, expected);
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, platform::WindowUrl(platform::AppPath{"index.html"}));
  EXPECT_FALSE(main.max_width);
  EXPECT_FALSE(main.max_height);
}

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
  EXPECT_EQ(read->background_color, (platform::Color{1, 2, 3, 255}));
  EXPECT_TRUE(read->disable_input_accessory_view);
  EXPECT_EQ(read->url, platform::WindowUrl(platform::ExternalUrl{"https://example.org/x"}));
  EXPECT_FALSE(read->devtools);
  EXPECT_EQ(read->width, 800);  // absent keys keep their defaults
}

TEST(WindowSettingsReader, RefusesWhatItCannotRead) {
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
  auto named = platform::read_window_settings(Json::parse(R"({"windowClassname": "x"})"));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->window_classname, "x");
}

TEST(WindowSettingsReader, KeysCoverEveryField) {
  EXPECT_EQ(platform::WINDOW_SETTINGS_KEYS.size(), 61u);
  // Every key is known: null reads as "none" for optional fields and is refused, as a value of
  // the wrong type, for the others.
  for (const char* key : platform::WINDOW_SETTINGS_KEYS) {
    auto read = platform::read_window_settings(Json::object({{key, nullptr}}));
    if (!read) {
      EXPECT_EQ(read.error().message.find("unknown"), std::string::npos) << key;
    }
  }
}

}  // namespace
