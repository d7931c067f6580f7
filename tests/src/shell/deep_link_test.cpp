// Deep links: routing of URL texts, the event payload, and the deep-link part of setup.
#include <optional>
#include <string>
#include <vector>

#include "platform/app/state.hpp"
#include "platform/plugins/plugins.hpp"
#include "src/shell/deep_link.hpp"
#include "src/shell/navigation.hpp"
#include "tests/src/shell/shell_fixture.hpp"

namespace vellumora::testing {
namespace {

// The script a route to the given path must produce: navigation_script given the path and its
// in-app URL.
std::string script_for(std::string_view path) { return navigation_script(path, in_app_url(path)); }

// Adds helpers that take and reset the scripts evaluated in the main webview, so each routing step
// is checked on its own.
class DeepLinkTest : public ShellTest {
 protected:
  // The one script window "main" was given since the last call, if any.
  std::optional<std::string> take_script() {
    // More than one script for a single action would mean the link was routed more than once.
    EXPECT_LE(scripts().size(), 1u);
    std::optional<std::string> script;
    if (!scripts().empty()) script = scripts().front();
    // Clearing after each take means the next call sees only what the next action produced.
    main_view().evaluated.clear();
    return script;
  }

  // Routes one URL text through handle_deep_link and expects exactly the script for the given
  // path.
  void expect_route(std::string_view url_text, std::string_view path) {
    SCOPED_TRACE(url_text);
    handle_deep_link(app(), url_text);
    EXPECT_EQ(take_script(), script_for(path));
  }
};

TEST_F(DeepLinkTest, RoutesUrlTextsToInAppPaths) {
  // Twenty nines exceed 64 bits, so "room/" plus nines is not a room number and stays a literal
  // path, unlike "room/9", which is clamped to /settings.
  const std::string nines(20, '9');
  // A room path takes a room number (with "+" and leading zeros, as in parse_room_number);
  // anything else falls back to a literal path. "open/" is stripped only once, and no result
  // starts with two slashes or a backslash.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"vellumora://room/2", "/films/new"},
      {"vellumora://room/9/", "/settings"},
      {"vellumora://room/+1", "/films"},
      {"vellumora://room/007", "/settings"},
      {"vellumora://room/x", "/room/x"},
      {"vellumora://room/", "/room"},
      {"vellumora://room/-1", "/room/-1"},
      {"vellumora://room/2?tab=1", "/room/2?tab=1"},
      {"vellumora://open/films/12/", "/films/12"},
      {"vellumora://open/", "/"},
      {"vellumora://open/open/x", "/open/x"},
      {"vellumora://films/new", "/films/new"},
      {"vellumora://", "/"},
      {"vellumora:///films", "/films"},
      {"room/1", "/films"},
      {"other:x/", "/other:x"},
      {"vellumora:room/2", "/vellumora:room/2"},
      {"vellumora://room/" + nines, "/room/" + nines},
      // Beyond the usual ones: slashes on both sides, and what "open/" does not strip.
      {"vellumora://room/2//", "/films/new"},
      {"vellumora://room//2", "/room//2"},
      {"vellumora:////open/films#top", "/films#top"},
      {"vellumora://open", "/open"},
      {"VELLUMORA://room/1", "/VELLUMORA://room/1"},  // texts come normalised by the URL parser
      // A path never starts with two slashes (or a backslash), which would name another host.
      {"vellumora://open//evil.example/x", "/evil.example/x"},
      {"vellumora://open/\\\\evil.example/x", "/evil.example/x"},
      {"vellumora://open/\\/evil.example/x", "/evil.example/x"},
      {"vellumora://\\evil.example", "/evil.example"},
      {"vellumora://open///", "/"},
      {"", "/"},
  };
  for (const auto& [url, path] : rows) expect_route(url, path);
}

// A payload decodes only when it is a JSON array whose items are all strings that parse as
// absolute URLs; the URLs come back normalised (lower-case scheme and host, default port dropped,
// space percent-encoded), and any bad item rejects the whole payload.
TEST(DeepLinkPayload, DecodesOnlyAnArrayOfAbsoluteUrls) {
  using Urls = std::vector<std::string>;
  const std::vector<std::pair<std::string_view, std::optional<Urls>>> rows = {
      {R"(["vellumora://room/3","vellumora://room/1"])", Urls{"vellumora://room/3", "vellumora://room/1"}},
      {" \t\r\n[ \"vellumora://room/2\" ]\n ", Urls{"vellumora://room/2"}},
      {R"([])", Urls{}},
      {R"(["VELLUMORA://room/1"])", Urls{"vellumora://room/1"}},
      {R"(["vellumora:\/\/open\u002Ffilms"])", Urls{"vellumora://open/films"}},
      {R"(["https://Studio.Example:443/a b"])", Urls{"https://studio.example/a%20b"}},
      {R"("vellumora://room/1")", std::nullopt},
      {R"(["not a url"])", std::nullopt},
      {R"(["/films"])", std::nullopt},
      {R"(["vellumora://room/1",])", std::nullopt},
      {R"(["vellumora://room/1"] x)", std::nullopt},
      {R"(["vellumora://room/1"][])", std::nullopt},
      {R"(["vellumora://room/1", 5])", std::nullopt},
      {R"([["vellumora://room/1"]])", std::nullopt},
      {R"({"url":"vellumora://room/1"})", std::nullopt},
      {"\xEF\xBB\xBF[\"vellumora://room/1\"]", std::nullopt},
      {std::string_view("[\"vellumora://room/1\"]\0garbage", 30), std::nullopt},
      {"[\"vellumora://room/1\"] /* note */", std::nullopt},
      {"[\"vellumora://\xff\"]", std::nullopt},
      {"\f[\"vellumora://room/1\"]", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
  };
  // Comparing optionals checks that rejection gives nullopt and that an accepted empty array gives
  // an empty list.
  for (const auto& [payload, urls] : rows) {
    SCOPED_TRACE(payload);
    EXPECT_EQ(decode_deep_link_payload(payload), urls);
  }
}

// Only the first decoded URL is routed: room/3 goes to /settings and room/1 is ignored. The
// upper-case scheme is normalised before routing, and an empty or undecodable payload evaluates no
// script.
TEST_F(DeepLinkTest, TheEventRoutesTheFirstUrlOnly) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
      {R"(["vellumora://room/3","vellumora://room/1"])", "/settings"},
      {R"(["VELLUMORA://room/1"])", "/films"},
      {R"([])", std::nullopt},
      {R"("vellumora://room/1")", std::nullopt},
      {R"(["not a url"])", std::nullopt},
      {R"(["vellumora://room/1",])", std::nullopt},
  };
  for (const auto& [payload, path] : rows) {
    SCOPED_TRACE(payload);
    handle_deep_link_event(app(), platform::Event{1, payload});
    EXPECT_EQ(take_script(), path ? std::optional(script_for(*path)) : std::nullopt);
  }
}

// setup_app installs the menu and then subscribes to DEEP_LINK_EVENT, so an event emitted
// afterwards is routed.
TEST_F(DeepLinkTest, SetupSubscribesAfterTheMenu) {
  ASSERT_TRUE(setup_app(app()));
  EXPECT_TRUE(rec().menu);
  app().emit(DEEP_LINK_EVENT, R"(["vellumora://open/films/7"])");
  EXPECT_EQ(take_script(), script_for("/films/7"));
}

// When the menu fails, setup returns the menu error before subscribing or routing: no listener
// exists, and neither the pending launch link nor a later event yields a script.
TEST_F(DeepLinkTest, AFailedMenuStopsSetupBeforeTheDeepLinks) {
  rec().fail_menu = true;
  // A pending launch link that setup would route if it got that far.
  platform::framework_state(app()).current_deep_links = {"vellumora://room/1"};
  auto done = setup_app(app());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message, "the menu bar refused the menu");
  EXPECT_TRUE(platform::framework_state(app()).listeners.empty());
  app().emit(DEEP_LINK_EVENT, R"(["vellumora://room/2"])");
  EXPECT_EQ(take_script(), std::nullopt);
}

class LaunchTest : public ::testing::Test {
 protected:
  // Starts a headless app with only the deep-link plugin, configured for the vellumora scheme,
  // plus setup_app, and passes args as the launch arguments.
  void start(std::vector<std::string> args) {
    auto config = main_window_only();
    config.settings.plugins["deep-link"] = platform::Json::parse(R"({"desktop":{"schemes":["vellumora"]}})");
    auto builder = platform::Builder().plugin(platform::plugins::deep_link()).setup(setup_app);
    auto started = platform::headless::start_test_app(std::move(builder), std::move(config), std::move(args));
    ASSERT_TRUE(started) << started.error().message;
    test_ = std::move(*started);
  }
  // The scripts evaluated in the main webview of the started app.
  std::vector<std::string>& scripts() { return test_.recorder->webviews.at("main").evaluated; }
  platform::headless::TestApp test_;
};

// A launch URL in the arguments is routed exactly once, during setup.
TEST_F(LaunchTest, TheLaunchUrlIsRoutedDuringSetup) {
  start({"vellumora://open/settings"});
  EXPECT_EQ(scripts(), std::vector<std::string>{script_for("/settings")});
}

// Without a launch URL nothing runs at start; a later "opened" with two URLs routes only the
// first, room/2 to /films/new.
TEST_F(LaunchTest, LaterOpeningsArriveThroughTheEvent) {
  start({});
  EXPECT_TRUE(scripts().empty());
  test_.backend->events().opened({"vellumora://room/2", "vellumora://room/1"});
  EXPECT_EQ(scripts(), std::vector<std::string>{script_for("/films/new")});
}

}  // namespace
}  // namespace vellumora::testing
