/*
 * Tests the startup path: a build from a configuration and a headless backend, the setup hook, the
 * scripts and namespaces each page gets, and deep links taken from the launch and from later
 * openings. Most tests start an application with start_test_app and then read what the backend's
 * recorder saw. The death tests run their body in a child process. They expect it to be killed by
 * SIGABRT and match the given pattern against what it wrote to stderr.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <thread>

#include "config/application_configuration.hpp"
#include "platform/core/fatal.hpp"
#include "platform/headless/test_app.hpp"
#include "platform/url/url.hpp"
#include "platform/plugins/plugins.hpp"

namespace {

using platform::headless::start_test_app;

// Builds a fresh configuration on each call, so a test can change its own copy, as the
// plugin-settings test does, without affecting other tests.
platform::ApplicationConfiguration configuration() {
  return vellumora::config::build_application_configuration(vellumora::config::embedded_asset_table());
}

TEST(Fatal, WritesTheStandardReportAndAborts) {
  // The pattern requires the report to name this test file with a line and column, so the reported
  // location is the call site here and not a place inside fatal.
  EXPECT_EXIT(platform::fatal("the message"), testing::KilledBySignal(SIGABRT),
              "thread 'main' panicked at tests/platform/app/startup_test.cpp:[0-9]+:[0-9]+:\nthe message");
}

TEST(Fatal, ReportsNameTheThreadWithoutRenamingTheProcess) {
  EXPECT_EXIT(std::thread([] {
                // The worker's own name must appear in the report in place of 'main'.
                pthread_setname_np(pthread_self(), "generate-config");
                platform::fatal("from a worker");
              }).join(),
              testing::KilledBySignal(SIGABRT), "thread 'generate-config' panicked at .*\nfrom a worker");
}

TEST(Startup, WindowsExistBeforeTheSetupStepRuns) {
  platform::Builder builder;
  std::vector<std::string> seen;
  // The hook records whether the main webview can already be found, so the expectation below holds
  // only if windows are created before setup runs.
  builder.setup([&](platform::ApplicationHandle app) -> platform::Result<void> {
    seen.push_back(app.get_webview("main") ? "main exists" : "main missing");
    return {};
  });
  auto app = start_test_app(std::move(builder), configuration());
  ASSERT_TRUE(app) << app.error().message;
  EXPECT_EQ(seen, std::vector<std::string>{"main exists"});
  const auto& view = app->recorder->webviews.at("main");
  EXPECT_EQ(view.url, "vellumora-app://localhost/index.html");
  // The invoke key is written into the page API, fresh for each launch.
  EXPECT_EQ(view.init_scripts[0].find("__VELLUMORA_INVOKE_KEY__"), std::string::npos);
}

// Only registered plugins' scripts reach a page, after the framework's: in the configuration's
// order, then the ones it does not list in registration order.
TEST(Startup, PagesGetTheScriptsOfTheRegisteredPluginsOnly) {
  namespace plugins = platform::plugins;
  // Appears nowhere in the configuration's script list, so it shows where unlisted plugins go.
  platform::Plugin extra;
  extra.name = "extra";
  extra.page_script = "/* extra */";
  struct Case {
    std::vector<platform::Plugin> registered;
    std::vector<std::string_view> expected;  // after the framework's script
  };
  const auto config = configuration();
  const auto& configured = config.page_scripts;
  std::vector<Case> cases;
  // With no plugins registered, only the framework's script reaches the page.
  cases.push_back({{}, {}});
  // With all seven plugins registered, the page gets every configured script except the first, in
  // the configuration's order.
  cases.push_back({{plugins::shell(), plugins::dialog(), plugins::fs(), plugins::notification(), plugins::deep_link(),
                    plugins::updater(), plugins::process()},
                   {configured.begin() + 1, configured.end()}});
  // Registered as extra, shell, dialog, yet dialog is expected before shell: the configuration's
  // order wins, and extra comes last even though it was registered first.
  cases.push_back({{extra, plugins::shell(), plugins::dialog()}, {plugins::dialog().page_script, plugins::shell().page_script, extra.page_script}});
  for (auto& c : cases) {
    platform::Builder builder;
    // Moves each plugin out of its case; cases is iterated by non-const reference and used only
    // once.
    for (auto& plugin : c.registered) builder.plugin(std::move(plugin));
    auto app = start_test_app(std::move(builder), configuration());
    ASSERT_TRUE(app) << app.error().message;
    const auto& scripts = app->recorder->webviews.at("main").init_scripts;
    // One more than expected, for the framework's script at index 0.
    ASSERT_EQ(scripts.size(), c.expected.size() + 1);
    EXPECT_NE(scripts[0].find("__VELLUMORA__"), std::string::npos);
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(scripts[i + 1], c.expected[i]) << i;
  }
}

// The page API's namespaces list the commands of the facilities and plugins that ask for one.
TEST(Startup, PageNamespacesComeFromTheRegisteredCommands) {
  platform::Plugin studio;
  studio.name = "studio";
  studio.page_namespace = "studio";
  studio.commands.emplace("open_room", [](platform::CommandCall) -> platform::CommandOutcome { return platform::Json(); });
  platform::Builder builder;
  builder.plugin(std::move(studio));
  auto app = start_test_app(std::move(builder), configuration());
  ASSERT_TRUE(app) << app.error().message;
  const std::string& core = app->recorder->webviews.at("main").init_scripts[0];
  // The plugin's entry has "studio" in both of its first two places, followed by its only command.
  EXPECT_NE(core.find(R"(["studio","studio",["open_room"]])"), std::string::npos);
  EXPECT_NE(core.find(R"(["window","window",[)"), std::string::npos);
  // The placeholder must have been replaced by the generated list.
  EXPECT_EQ(core.find("/*@page-namespaces@*/"), std::string::npos);
}

TEST(Startup, SetupFailureEndsTheProcess) {
  EXPECT_EXIT(
      {
        platform::Builder builder;
        builder.setup([](platform::ApplicationHandle) -> platform::Result<void> {
          // The expected report wraps this text in two prefixes, one from setup failing and one
          // from the hook.
          return platform::fail("the menu bar refused the menu");
        });
        (void)start_test_app(std::move(builder), configuration());
      },
      testing::KilledBySignal(SIGABRT), "Failed to setup app: error encountered during setup hook: the menu bar refused the menu");
}

// Calls build and run_event_loop directly, because start_test_app cannot take a backend whose
// recorder refuses window creation.
TEST(Startup, WindowFailureEndsTheProcessBeforeSetup) {
  EXPECT_EXIT(
      {
        auto backend = std::make_unique<platform::headless::HeadlessBackend>();
        backend->recorder()->fail_window_creation = true;
        platform::Builder builder;
        builder.setup([](platform::ApplicationHandle) -> platform::Result<void> {
          // Writes a marker to the child's stderr if the hook is ever reached.
          std::fputs("setup ran\n", stderr);
          return {};
        });
        auto app = builder.build(configuration(), std::move(backend));
        app->run_event_loop({});
      },
      testing::KilledBySignal(SIGABRT), "Failed to setup app: the window system refused the window");
}

TEST(Startup, PluginSettingsThatDoNotDecodeFailTheBuild) {
  // Cases: an updater with no endpoints, an updater with a plain-http endpoint, deep-link schemes
  // given as a number, and deep-link settings given as an array rather than an object.
  struct Case {
    const char* plugin;
    platform::Json settings;
  } cases[] = {
      {"updater", platform::Json::object({{"endpoints", platform::Json::array()}})},
      {"updater", platform::Json::object({{"endpoints", {"http://insecure.example/latest.json"}}, {"pubkey", "k"}})},
      {"deep-link", platform::Json::object({{"desktop", platform::Json::object({{"schemes", 5}})}})},
      {"deep-link", platform::Json::array()},
  };
  for (const auto& c : cases) {
    auto config = configuration();
    config.settings.plugins[c.plugin] = c.settings;
    platform::Builder builder;
    // Both plugins are registered in every case, so each case's settings are decoded by their own
    // plugin.
    builder.plugin(platform::plugins::deep_link()).plugin(platform::plugins::updater());
    // The build alone, without running the event loop, must already return the error.
    auto app = builder.build(std::move(config), std::make_unique<platform::headless::HeadlessBackend>());
    ASSERT_FALSE(app) << c.settings.dump();
    EXPECT_THAT(app.error().message, ::testing::StartsWith(std::string("plugins.") + c.plugin + ": "));
  }
}

TEST(Startup, DeepLinkOfTheLaunchBecomesTheCurrentUrl) {
  platform::Builder builder;
  builder.plugin(platform::plugins::deep_link());
  // Launch arguments: a link with an upper-case scheme and a word that is not a link; only the
  // first survives, with its scheme lower-cased.
  auto app = start_test_app(std::move(builder), configuration(), {"VELLUMORA://room/1", "not-a-link"});
  ASSERT_TRUE(app);
  auto current = app->handle.current_deep_links();
  // Both layers must be present: the result itself and the list it holds.
  ASSERT_TRUE(current && *current);
  ASSERT_EQ((*current)->size(), 1u);
  EXPECT_EQ((**current)[0].href(), "vellumora://room/1");
}

TEST(Startup, LaterOpeningsRaiseTheDeepLinkEvent) {
  platform::Builder builder;
  builder.plugin(platform::plugins::deep_link());
  auto app = start_test_app(std::move(builder), configuration());
  ASSERT_TRUE(app);
  std::vector<std::string> payloads;
  app->handle.listen("deep-link://new-url", [&](platform::Event e) { payloads.push_back(e.payload); });
  // Simulates a later opening with two addresses; the https one is dropped from the event's JSON
  // array payload.
  app->backend->events().opened({"vellumora://open/settings", "https://elsewhere.example/"});
  EXPECT_EQ(payloads, std::vector<std::string>{R"(["vellumora://open/settings"])"});
}

}  // namespace
