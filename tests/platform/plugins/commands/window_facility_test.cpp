// The window facility: getters, the target window, and the changes a page may make.
#include "tests/platform/plugins/commands/page.hpp"

namespace plugin_test {
namespace {

// Adds a second window, 400 × 300 and not resizable, next to main for the tests that name another
// window.
struct Windows : Page {
  void SetUp() override {
    Page::SetUp();
    platform::WindowSettings second;
    second.label = "second";
    second.title = "Second";
    second.width = 400;
    second.height = 300;
    second.resizable = false;
    ASSERT_TRUE(app.backend->create_window(second, {}));
  }
  // Calling window_info first creates the recorder's entry, so at() finds it even before any
  // command has touched the window.
  platform::WindowInfo& state(const std::string& window) {
    (void)app.backend->window_info(window);  // made from the settings on first use
    return rec().window_state.at(window);
  }
};

TEST_F(Windows, GettersAnswerTheCallersWindow) {
  // Set before the calls so the getters report them. A scale factor of 2 is written as "2.0".
  state("main").focused = true;
  state("main").scale_factor = 2;
  struct Case {
    const char* command;
    const char* answer;
  } cases[] = {
      {"title", R"("Vellumora")"},
      {"inner_size", R"({"height":832,"width":1280})"},
      {"outer_size", R"({"height":832,"width":1280})"},
      {"inner_position", R"({"x":0,"y":0})"},
      {"scale_factor", "2.0"},
      {"is_fullscreen", "false"},
      {"is_maximized", "false"},
      {"is_minimized", "false"},
      {"is_focused", "true"},
      {"is_decorated", "true"},
      {"is_resizable", "true"},
      {"is_maximizable", "true"},
      {"is_minimizable", "true"},
      {"is_closable", "true"},
      {"is_visible", "true"},
      {"is_enabled", "true"},
      {"is_always_on_top", "false"},
      {"theme", R"("light")"},
      {"activity_name", "null"},
      {"scene_identifier", "null"},
      {"get_all_windows", R"(["main","second"])"},
  };
  for (const auto& c : cases) {
    // Each short name is prefixed to make the full command. No label is given, so each getter
    // answers for main.
    Answer a = invoke(std::string("plugin:window|") + c.command);
    EXPECT_TRUE(a.ok) << c.command << ": " << a.text;
    EXPECT_EQ(a.count, 1) << c.command;
    EXPECT_EQ(a.text, c.answer) << c.command;
  }
}

TEST_F(Windows, ALabelNamesAnotherWindowThatMustExist) {
  EXPECT_EQ(invoke("plugin:window|title", {{"label", "second"}}).text, R"("Second")");
  // second was created with resizable false and answers is_maximizable false.
  EXPECT_EQ(invoke("plugin:window|is_maximizable", {{"label", "second"}}).text, "false");
  Answer missing = invoke("plugin:window|title", {{"label", "nope"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(error_of(missing), "window \"nope\" not found");
  Answer malformed = invoke("plugin:window|title", {{"label", 4}});
  EXPECT_NE(error_of(malformed).find("invalid args `label`"), std::string::npos);
  // A set on a missing window is refused, and main's title is left as it was.
  EXPECT_FALSE(invoke("plugin:window|set_title", {{"label", "nope"}, {"value", "x"}}).ok);
  EXPECT_EQ(invoke("plugin:window|title").text, R"("Vellumora")");
}

TEST_F(Windows, PositionsThatTheDisplayServerKeepsAreAFailure) {
  // Clearing outer_position makes that getter report that the display server does not give it.
  state("main").outer_position.reset();
  Answer a = invoke("plugin:window|outer_position");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(error_of(a), "plugin:window|outer_position is not available on this display server");
  // cursor_position is refused without any change to the state. Only the start of its text is
  // matched.
  Answer cursor = invoke("plugin:window|cursor_position");
  EXPECT_FALSE(cursor.ok);
  EXPECT_NE(error_of(cursor).find("plugin:window|cursor_position is not available"), std::string::npos);
}

TEST_F(Windows, SetTitleFocusBadgeAndCenter) {
  EXPECT_TRUE(invoke("plugin:window|set_title", {{"value", "Room 4"}}).ok);
  EXPECT_EQ(invoke("plugin:window|title").text, R"("Room 4")");
  // A missing or non-text value is refused, and the title stays "Room 4".
  EXPECT_NE(error_of(invoke("plugin:window|set_title")).find("missing required key value"), std::string::npos);
  EXPECT_FALSE(invoke("plugin:window|set_title", {{"value", 1}}).ok);
  EXPECT_EQ(invoke("plugin:window|title").text, R"("Room 4")");

  EXPECT_TRUE(invoke("plugin:window|set_focus", {{"label", "second"}}).ok);
  EXPECT_EQ(rec().windows.at("second").focus_requests, 1);
  // fail_focus makes the window system refuse. The failure text carries no command prefix.
  rec().windows.at("main").fail_focus = true;
  EXPECT_EQ(error_of(invoke("plugin:window|set_focus")), "the window system refused the focus");

  EXPECT_TRUE(invoke("plugin:window|set_badge_label", {{"value", "7"}}).ok);
  EXPECT_EQ(rec().windows.at("main").badge, "7");
  // A null value clears the badge.
  EXPECT_TRUE(invoke("plugin:window|set_badge_label", {{"value", nullptr}}).ok);
  EXPECT_FALSE(rec().windows.at("main").badge);

  Answer center = invoke("plugin:window|center");
  EXPECT_TRUE(center.ok);
  EXPECT_EQ(center.text, "null");
}

TEST_F(Windows, ToggleMaximizeOnlyChangesAMaximizableWindow) {
  // Each toggle flips main's maximized state. For second, which is not resizable, the toggle still
  // answers success but leaves it unmaximized.
  EXPECT_TRUE(invoke("plugin:window|internal_toggle_maximize").ok);
  EXPECT_EQ(invoke("plugin:window|is_maximized").text, "true");
  EXPECT_TRUE(invoke("plugin:window|internal_toggle_maximize").ok);
  EXPECT_EQ(invoke("plugin:window|is_maximized").text, "false");
  EXPECT_TRUE(invoke("plugin:window|internal_toggle_maximize", {{"label", "second"}}).ok);  // not resizable
  EXPECT_EQ(invoke("plugin:window|is_maximized", {{"label", "second"}}).text, "false");
}

TEST_F(Windows, Monitors) {
  // The fields are name, position, size, work-area position, work-area size and scale factor, as
  // the expected JSON for "right" shows.
  rec().monitors.push_back({"right", {1920, 0}, {2560, 1440}, {1920, 0}, {2560, 1400}, 2.0});
  // The default monitor is headless-0 at 0,0, 1920 × 1080, with a work area 1040 high.
  const char* first = R"({"name":"headless-0","position":{"x":0,"y":0},"scaleFactor":1.0,"size":{"height":1080,"width":1920},"workArea":{"position":{"x":0,"y":0},"size":{"height":1040,"width":1920}}})";
  const char* second = R"({"name":"right","position":{"x":1920,"y":0},"scaleFactor":2.0,"size":{"height":1440,"width":2560},"workArea":{"position":{"x":1920,"y":0},"size":{"height":1400,"width":2560}}})";
  EXPECT_EQ(invoke("plugin:window|current_monitor").text, first);
  EXPECT_EQ(invoke("plugin:window|primary_monitor").text, first);
  EXPECT_EQ(invoke("plugin:window|available_monitors").text, std::string("[") + first + "," + second + "]");
  // Traced edges: x 1919.5 lies inside the first monitor, which spans x from 0 up to but not
  // including 1920. (1920, 1439) is in the second, while y 1440 lies past its height of 1440, and
  // x -1 lies in no monitor, so both answer null. Fractional coordinates are accepted.
  EXPECT_EQ(invoke("plugin:window|monitor_from_point", {{"x", 1919.5}, {"y", 10}}).text, first);
  EXPECT_EQ(invoke("plugin:window|monitor_from_point", {{"x", 1920}, {"y", 1439}}).text, second);
  EXPECT_EQ(invoke("plugin:window|monitor_from_point", {{"x", 1920}, {"y", 1440}}).text, "null");
  EXPECT_EQ(invoke("plugin:window|monitor_from_point", {{"x", -1}, {"y", 0}}).text, "null");
  // A missing y is refused by name, and a text x is refused.
  EXPECT_NE(error_of(invoke("plugin:window|monitor_from_point", {{"x", 1}})).find("missing required key y"), std::string::npos);
  EXPECT_FALSE(invoke("plugin:window|monitor_from_point", {{"x", "1"}, {"y", 0}}).ok);
  // With no monitors, the primary monitor is null and the list is empty.
  rec().monitors.clear();
  EXPECT_EQ(invoke("plugin:window|primary_monitor").text, "null");
  EXPECT_EQ(invoke("plugin:window|available_monitors").text, "[]");
}

}  // namespace
}  // namespace plugin_test
