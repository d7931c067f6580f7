// The application as run() builds it: the plugins in their order and the program's callbacks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app/state.hpp"
#include "platform/headless/test_app.hpp"
#include "src/lib/run.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

platform::headless::TestApp start() {
  auto backend = std::make_unique<platform::headless::HeadlessBackend>();
  auto* raw = backend.get();
  auto recorder = backend->recorder();
  auto app = std::make_unique<platform::App>(vellumora::build_app(std::move(backend)));
  platform::ApplicationHandle handle = app->handle();
  return {std::move(app), raw, std::move(recorder), std::move(handle)};
}

TEST(Run, RegistersTheSevenPluginsInOrder) {
  auto app = start();
  std::vector<std::string> names;
  for (const auto& plugin : platform::framework_state(app.handle).plugins) names.push_back(plugin.name);
  EXPECT_THAT(names, ElementsAre("shell", "dialog", "fs", "notification", "deep-link", "updater", "process"));
  EXPECT_EQ(platform::framework_state(app.handle).menu_handlers.size(), 1u);
}

TEST(Run, TheProgramsCallbacksAnswer) {
  auto app = start();
  app.app->run_event_loop({"vellumora://open/settings"});
  // The setup step: the menu is installed, then the launch link is routed.
  ASSERT_TRUE(app.recorder->menu);
  std::vector<std::string> titles;
  for (const auto& submenu : app.recorder->menu->submenus) titles.push_back(submenu.title);
  EXPECT_THAT(titles, ElementsAre("Vellumora", "Edit", "View", "Window"));
  auto& evaluated = app.recorder->webviews.at("main").evaluated;
  ASSERT_EQ(evaluated.size(), 1u);
  EXPECT_THAT(evaluated[0], HasSubstr("/settings"));

  // The menu-event handler.
  app.backend->events().menu_event("room:1");
  app.backend->drain();
  ASSERT_EQ(evaluated.size(), 2u);
  EXPECT_THAT(evaluated[1], HasSubstr("/films"));

  // The dispatcher: a page command of the program's own.
  auto answer = platform::headless::send_page_message(
      app, platform::headless::command_message(app, "set_dock_badge", {{"label", "3"}}));
  EXPECT_TRUE(answer->ok) << answer->text;
  EXPECT_EQ(app.recorder->windows.at("main").badge, "3");
}

}  // namespace
