#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/application_configuration.hpp"
#include "platform/headless/test_app.hpp"

namespace {

using platform::DockBadge;

// One window's badge labels in turn, and what the dock is told for each: a count, a hidden
// badge, or nothing when it shows that badge already.
TEST(DockBadge, TheDockIsToldACountOrAHiddenBadgeOnlyWhenItChanges) {
  struct Step {
    std::optional<std::string> label;
    std::optional<DockBadge> sent;
  };
  const DockBadge hidden{};
  const Step steps[] = {
      {"", hidden},  // the first badge is always sent, also a hidden one
      {std::nullopt, std::nullopt},
      {"3", DockBadge{3}},
      {"3", std::nullopt},
      {"007", DockBadge{7}},
      {"7", std::nullopt},
      {"0", DockBadge{0}},
      {"999999999999999999", DockBadge{999999999999999999}},
      {"1000000000000000000", hidden},  // 19 digits
      {"3a", std::nullopt},
      {"2", DockBadge{2}},
      {"-1", hidden},
      {"2", DockBadge{2}},
      {"+2", hidden},
      {"2", DockBadge{2}},
      {" 2", hidden},
      {"2", DockBadge{2}},
      {"1.5", hidden},
      {"2", DockBadge{2}},
      {"\u0663", hidden},  // ARABIC-INDIC DIGIT THREE
      {"new", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  auto app = platform::headless::start_test_app(
      platform::Builder(),
      vellumora::config::build_application_configuration(vellumora::config::embedded_asset_table()));
  ASSERT_TRUE(app) << app.error().message;
  auto window = app->handle.get_window("main");
  ASSERT_TRUE(window);
  auto& updates = app->recorder->dock_updates;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label.value_or("(none)"));
    std::size_t before = updates.size();
    ASSERT_TRUE(window->set_badge_label(step.label));
    if (!step.sent) {
      EXPECT_EQ(updates.size(), before);
      continue;
    }
    ASSERT_EQ(updates.size(), before + 1);
    EXPECT_EQ(updates.back(), *step.sent);
  }
}

TEST(DockBadge, TheLauncherEntryIsNamedByTheIdentifier) {
  auto app = platform::headless::start_test_app(
      platform::Builder(),
      vellumora::config::build_application_configuration(vellumora::config::embedded_asset_table()));
  ASSERT_TRUE(app) << app.error().message;
  EXPECT_EQ(app->recorder->launcher.object_path, "/app/vellumora/wharvel/LauncherEntry");
  EXPECT_EQ(app->recorder->launcher.app_uri, "application://app.vellumora.wharvel.desktop");
  // An identifier's dashes and empty parts never make an object path that the bus refuses.
  EXPECT_EQ(platform::launcher_entry("org.my-app..x").object_path, "/org/my_app/_/x/LauncherEntry");
}

}  // namespace
