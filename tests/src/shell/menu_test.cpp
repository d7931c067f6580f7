// The application menu as installed, menu events, and the room number syntax.
#include <optional>
#include <string>
#include <vector>

#include "config/application_configuration.hpp"
#include "src/shell/menu.hpp"
#include "src/shell/navigation.hpp"
#include "src/shell/room_number.hpp"
#include "tests/src/shell/shell_fixture.hpp"

namespace vellumora::testing {
namespace {

namespace menu = platform::menu;

// One row: the text and the number it must parse to, or nullopt when it must be rejected.
struct RoomRow {
  std::string text;
  std::optional<std::uint64_t> number;
};

// A room number is one optional "+" followed only by ASCII digits, leading zeros allowed. Minus
// signs, spaces, hex, an embedded NUL and non-ASCII digits are rejected. "18446744073709551616" is
// UINT64_MAX plus one, so overflow is rejected rather than wrapped, however many leading zeros
// come before a value that fits.
TEST(RoomNumber, IsAnOptionalPlusAndDigitsWithin64Bits) {
  using namespace std::string_literals;
  // The s suffix makes "1\0"s a two-character string, so the NUL is really part of the text.
  const std::vector<RoomRow> rows = {
      {"0", 0},
      {"3", 3},
      {"+1", 1},
      {"02", 2},
      {"00", 0},
      {"18446744073709551615", UINT64_MAX},
      {"+00000000000000000000018446744073709551615", UINT64_MAX},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1/", std::nullopt},
      {"x", std::nullopt},
      {"0x1", std::nullopt},
      {"1\0"s, std::nullopt},
      {"\u0661", std::nullopt},  // ARABIC-INDIC DIGIT ONE
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_room_number(row.text), row.number);
  }
}

// room_path clamps: 0 gives "/", 2 gives "/films/new", and every number from 3 up, even
// UINT64_MAX, gives "/settings".
TEST(RoomNumber, NumbersAboveTheLastRoomSelectIt) {
  EXPECT_EQ(room_path(0), "/");
  EXPECT_EQ(room_path(2), "/films/new");
  EXPECT_EQ(room_path(3), "/settings");
  EXPECT_EQ(room_path(4), "/settings");
  EXPECT_EQ(room_path(UINT64_MAX), "/settings");
}

// One line per entry, so that a whole submenu compares at once.
std::string describe(const menu::Entry& entry) {
  // A predefined item prints as "---" for a separator; otherwise it prints its kind as an integer,
  // then the label and the About data if present.
  if (const auto* item = std::get_if<menu::PredefinedItem>(&entry)) {
    if (item->kind == menu::Predefined::separator) return "---";
    std::string text = "predefined " + std::to_string(static_cast<int>(item->kind));
    if (item->label) text += " \"" + *item->label + "\"";
    // A missing About name or version prints as "-".
    if (item->about)
      text += " about(" + item->about->name.value_or("-") + ", " + item->about->version.value_or("-") + ")";
    return text;
  }
  // A custom item prints its id, quoted label, "disabled" only when not enabled, and an
  // accelerator as its modifier bits in decimal, "+", and key.
  if (const auto* item = std::get_if<menu::CustomItem>(&entry)) {
    std::string text = "custom " + item->id + " \"" + item->label + "\"";
    if (!item->enabled) text += " disabled";
    if (item->accelerator)
      text += " " + std::to_string(item->accelerator->modifiers) + "+" + item->accelerator->key;
    return text;
  }
  // Any other entry kind prints only its kind.
  return "submenu";
}

// Builds the same text describe gives for a predefined item without About data; an empty label
// means no label.
std::string predefined(menu::Predefined kind, std::string_view label = {}) {
  std::string text = "predefined " + std::to_string(static_cast<int>(kind));
  if (!label.empty()) text += " \"" + std::string(label) + "\"";
  return text;
}

class InstalledMenuTest : public ::testing::Test {
 protected:
  // Starts the app with setup_app and the menu-event shim, so the recorder holds the menu as
  // actually installed.
  void SetUp() override {
    // The real configuration: the About item must carry this build's package version.
    auto config = config::build_application_configuration(config::embedded_asset_table());
    auto started = platform::headless::start_test_app(
        platform::Builder().setup(setup_app).on_menu_event(handle_menu_event_shim), std::move(config));
    ASSERT_TRUE(started) << started.error().message;
    test_ = std::move(*started);
  }
  platform::headless::TestApp test_;
};

// Compares every submenu entry by entry in order; the About version expected here is the one the
// real configuration carries.
TEST_F(InstalledMenuTest, HasFourSubmenusWithTheirEntriesInOrder) {
  using P = menu::Predefined;
  // Modifiers are combined with bitwise or and printed as a number, matching what describe does.
  const auto shift_primary = std::to_string(menu::primary | menu::shift);
  const auto primary = std::to_string(menu::primary);
  struct Expected {
    std::string title;
    std::vector<std::string> entries;
  };
  const std::vector<Expected> expected = {
      {"Vellumora",
       {predefined(P::about, "About Vellumora") + " about(Vellumora, 0.1.7)", "---",
        predefined(P::services, "Services"), "---", predefined(P::hide, "Hide Vellumora"),
        predefined(P::hide_others, "Hide Others"), predefined(P::show_all, "Show All"), "---",
        predefined(P::quit, "Quit Vellumora")}},
      {"Edit",
       {predefined(P::undo), predefined(P::redo), "---", predefined(P::cut), predefined(P::copy),
        predefined(P::paste), predefined(P::select_all)}},
      {"View",
       {"custom reload \"Reload\" " + primary + "+r", "---",
        "custom room:0 \"Home\" " + shift_primary + "+h",
        "custom room:1 \"Films\" " + shift_primary + "+f",
        "custom room:2 \"New Film\" " + primary + "+n",
        "custom room:3 \"Settings\" " + primary + "+comma", "---",
        predefined(P::fullscreen, "Toggle Full Screen")}},
      {"Window", {predefined(P::minimize), predefined(P::maximize), "---", predefined(P::close_window)}},
  };
  const auto& installed = test_.recorder->menu;
  ASSERT_TRUE(installed);
  ASSERT_EQ(installed->submenus.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& submenu = installed->submenus[i];
    SCOPED_TRACE(submenu.title);
    EXPECT_EQ(submenu.title, expected[i].title);
    // Every submenu must be installed enabled.
    EXPECT_TRUE(submenu.enabled);
    std::vector<std::string> entries;
    for (const auto& entry : submenu.entries) entries.push_back(describe(entry));
    EXPECT_EQ(entries, expected[i].entries);
  }
}

// The item is found by its primary+shift+f accelerator rather than its id, then the event for that
// id must navigate to /films and request focus once.
TEST_F(InstalledMenuTest, TheFilmsShortcutGoesToFilmsLikeAClick) {
  // The backend turns the accelerator into the item's id; find the item by its shortcut.
  std::optional<std::string> id;
  // Index 2 is the View submenu in the order checked above.
  for (const auto& entry : test_.recorder->menu->submenus[2].entries)
    if (const auto* item = std::get_if<menu::CustomItem>(&entry))
      if (item->accelerator && item->accelerator->key == "f" &&
          item->accelerator->modifiers == (menu::primary | menu::shift))
        id = item->id;
  ASSERT_TRUE(id);
  test_.backend->events().menu_event(*id);
  auto& main = test_.recorder->webviews.at("main");
  ASSERT_EQ(main.evaluated.size(), 1u);
  EXPECT_EQ(main.evaluated[0], navigation_script("/films", in_app_url("/films")));
  EXPECT_EQ(test_.recorder->windows.at("main").focus_requests, 1);
}

TEST_F(ShellTest, MenuIdsNavigateOnlyWhenExact) {
  const std::string nines19(19, '9'), nines20(20, '9');
  // Only "room:" followed exactly by a room number navigates: case and spacing must match, 19
  // nines fit in 64 bits and clamp to /settings, and 20 nines overflow and are ignored. Every
  // navigation requests focus exactly once; every other id does nothing.
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> rows = {
      {"room:0", "/"},
      {"room:1", "/films"},
      {"room:2", "/films/new"},
      {"room:3", "/settings"},
      {"room:4", "/settings"},
      {"room:9", "/settings"},
      {"room:" + nines19, "/settings"},
      {"room:+1", "/films"},
      {"room:02", "/films/new"},
      {"room:00", "/"},
      {"room:", std::nullopt},
      {"room:+", std::nullopt},
      {"room:-", std::nullopt},
      {"room:-1", std::nullopt},
      {"room:++1", std::nullopt},
      {"room: 1", std::nullopt},
      {"room:1 ", std::nullopt},
      {"room:1/", std::nullopt},
      {"room:x", std::nullopt},
      {"room:" + nines20, std::nullopt},
      {"Room:1", std::nullopt},
      {" room:1", std::nullopt},
      {"room1", std::nullopt},
      {"Reload", std::nullopt},
      {"reload ", std::nullopt},
      {"", std::nullopt},
      {"about", std::nullopt},
  };
  for (const auto& [id, path] : rows) {
    SCOPED_TRACE(id);
    // Both the scripts and the focus count are reset per row, so each row is judged alone.
    main_view().evaluated.clear();
    main_record().focus_requests = 0;
    handle_menu_event(app(), id);
    if (path) {
      ASSERT_EQ(scripts().size(), 1u);
      EXPECT_EQ(scripts()[0], navigation_script(*path, in_app_url(*path)));
      EXPECT_EQ(main_record().focus_requests, 1);
    } else {
      EXPECT_TRUE(scripts().empty());
      EXPECT_EQ(main_record().focus_requests, 0);
    }
  }
}

// "reload" evaluates location.reload() in main without requesting focus.
TEST_F(ShellTest, ReloadReloadsWindowMainAndLeavesTheFocus) {
  handle_menu_event(app(), "reload");
  EXPECT_EQ(scripts(), std::vector<std::string>{"location.reload();"});
  EXPECT_EQ(main_record().focus_requests, 0);

  // With evaluation failing, the second reload adds no script.
  main_view().fail_eval = true;
  handle_menu_event(app(), "reload");  // dropped
  EXPECT_EQ(scripts().size(), 1u);
}

// When main shows a URL outside the app, reload loads that URL again instead of evaluating a
// script in it.
TEST_F(ShellTest, ReloadLoadsAForeignDocumentAgainInsteadOfScriptingIt) {
  main_view().url = "https://elsewhere.example/help";
  handle_menu_event(app(), "reload");
  // The load is recorded only after draining the backend's queued work.
  backend().drain();
  EXPECT_TRUE(scripts().empty());
  EXPECT_EQ(main_view().loaded, std::vector<std::string>{"https://elsewhere.example/help"});
}

// With main closed, neither reload nor a room id creates a webview.
TEST_F(ShellTest, ReloadWithoutWindowMainDoesNothing) {
  backend().close_window("main");
  handle_menu_event(app(), "reload");
  handle_menu_event(app(), "room:1");
  EXPECT_TRUE(rec().webviews.empty());
}

// build_app_menu puts the full version text, pre-release and build metadata included, into the
// About item.
TEST(BuildAppMenu, AboutCarriesThePackageVersionAsWritten) {
  platform::PackageDescription package;
  package.version = *platform::parse_semantic_version("2.10.0-beta.1+exp.sha.5114f85");
  auto built = build_app_menu(package);
  ASSERT_TRUE(built);
  const auto& about = std::get<menu::PredefinedItem>(built->submenus[0].entries[0]);
  ASSERT_TRUE(about.about);
  EXPECT_EQ(about.about->name, "Vellumora");
  EXPECT_EQ(about.about->version, "2.10.0-beta.1+exp.sha.5114f85");
}

}  // namespace
}  // namespace vellumora::testing
