#include <gtest/gtest.h>

#include <thread>

#include "config/application_configuration.hpp"
#include "config/build_settings.hpp"
#include "platform/app/state.hpp"
#include "platform/headless/test_app.hpp"
#include "platform/plugins/plugins.hpp"

namespace {

using platform::Json;

using Answer = platform::headless::PageAnswer;

struct Channel : ::testing::Test {
  std::vector<std::string> dispatched;
  std::function<bool(platform::CommandRequest)> dispatch = [this](platform::CommandRequest request) {
    dispatched.push_back(request.name);
    if (request.name == "set_dock_badge") {
      request.reply.resolve(nullptr);
      return true;
    }
    if (request.name == "claude_status") {  // answered later, from another thread
      std::thread([reply = std::move(request.reply)]() mutable { reply.resolve("late"); }).join();
      return true;
    }
    if (request.name == "jump_room") throw std::runtime_error("boom");
    return false;
  };
  platform::headless::TestApp app;

  void SetUp() override {
    platform::Builder builder;
    builder.plugin(platform::plugins::deep_link());
    builder.invoke_handler([this](platform::CommandRequest r) { return dispatch(std::move(r)); });
    auto started = platform::headless::start_test_app(
        std::move(builder),
        vellumora::config::build_application_configuration(vellumora::config::embedded_asset_table()));
    ASSERT_TRUE(started) << started.error().message;
    app = std::move(*started);
  }

  std::string key() const { return app.handle.state()->invoke_key; }

  Answer send(const Json& message, std::string webview = "main") {
    return *platform::headless::send_page_message(app, message, webview);
  }

  Answer invoke(const std::string& cmd, Json args = Json::object(), std::string webview = "main") {
    return send(platform::headless::command_message(app, cmd, std::move(args)), std::move(webview));
  }
};

TEST_F(Channel, AdmittedCommandsReachTheDispatcherAndAreAnsweredOnce) {
  Answer a = invoke("set_dock_badge", {{"label", "3"}});
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "null");
  EXPECT_EQ(a.count, 1);
  Answer late = invoke("claude_status");
  EXPECT_TRUE(late.ok);
  EXPECT_EQ(late.text, "\"late\"");
  EXPECT_EQ(late.count, 1);
}

TEST_F(Channel, UntakenCommandsAreNotFound) {
  Answer a = invoke("claude_generate");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "\"Command claude_generate not found\"");
}

TEST_F(Channel, AThrowingHandlerBecomesARejection) {
  Answer a = invoke("jump_room");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.count, 1);
  EXPECT_NE(a.text.find("boom"), std::string::npos);
}

TEST_F(Channel, RefusedBeforeTheProgramSeesThem) {
  struct Case {
    const char* what;
    Json message;
  } cases[] = {
      {"no key", Json{{"cmd", "set_dock_badge"}}},
      {"wrong key", Json{{"key", "guess"}, {"cmd", "set_dock_badge"}}},
      {"no command", Json{{"key", key()}}},
      {"not granted", Json{{"key", key()}, {"cmd", "plugin:window|close"}}},
      {"unknown key", Json{{"key", key()}, {"cmd", "format_disk"}}},
      {"malformed bytes", Json{{"key", key()}, {"cmd", "set_dock_badge"}, {"bytes", {1, 999}}}},
  };
  for (const auto& c : cases) {
    Answer a = send(c.message);
    EXPECT_FALSE(a.ok) << c.what;
    EXPECT_EQ(a.count, 1) << c.what;
  }
  EXPECT_TRUE(dispatched.empty());
  Answer garbage;
  app.backend->events().page_message(platform::PageMessage{"main", "vellumora-app://localhost/", "{"},
                                     [&](bool ok, std::string) { garbage.ok = ok; ++garbage.count; });
  EXPECT_EQ(garbage.count, 1);
  EXPECT_FALSE(garbage.ok);
}

TEST_F(Channel, RemotePagesAreCheckedAgainstTheOrigin) {
  auto& url = app.recorder->webviews.at("main").url;
  url = std::string(vellumora::config::PRODUCTION_ORIGIN) + "/films";
  EXPECT_TRUE(invoke("set_dock_badge").ok);
  url = "https://elsewhere.example/films";
  EXPECT_FALSE(invoke("set_dock_badge").ok);
  url = "about:blank";
  EXPECT_FALSE(invoke("set_dock_badge").ok);
  EXPECT_EQ(dispatched, std::vector<std::string>{"set_dock_badge"});
}

TEST_F(Channel, OnlyWindowMainIsGranted) {
  app.backend->add_webview("other", "other");
  app.recorder->webviews.at("other").url = "vellumora-app://localhost/index.html";
  EXPECT_FALSE(invoke("set_dock_badge", Json::object(), "other").ok);
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(Channel, PluginCommandsRunInTheFramework) {
  Answer current = invoke("plugin:deep-link|get_current");
  EXPECT_TRUE(current.ok);
  EXPECT_EQ(current.text, "null");
  Answer missing = invoke("plugin:fs|scope-app-index");  // granted, but no such command
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "\"Command scope-app-index not found\"");
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(Channel, BytePayloadsArriveAsBytes) {
  std::vector<std::uint8_t> seen;
  dispatch = [&](platform::CommandRequest request) {
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&request.body)) seen = *bytes;
    request.reply.resolve(nullptr);
    return true;
  };
  EXPECT_TRUE(send(Json{{"key", key()}, {"cmd", "render_complete"}, {"bytes", {0, 7, 255}}}).ok);
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0, 7, 255}));
}

TEST_F(Channel, PageListenersReceiveApplicationEvents) {
  Answer listened = invoke("plugin:event|listen", {{"event", "deep-link://new-url"}});
  ASSERT_TRUE(listened.ok) << listened.text;
  app.handle.emit("deep-link://new-url", R"(["vellumora://room/1"])");
  const auto& evaluated = app.recorder->webviews.at("main").evaluated;
  ASSERT_EQ(evaluated.size(), 1u);
  EXPECT_EQ(evaluated[0], "window.__VELLUMORA__&&window.__VELLUMORA__.__deliver(" + listened.text +
                              R"(,"deep-link://new-url","[\"vellumora://room/1\"]");)");
  EXPECT_TRUE(invoke("plugin:event|unlisten", {{"event", "deep-link://new-url"}, {"eventId", Json::parse(listened.text)}}).ok);
  app.handle.emit("deep-link://new-url", "[]");
  EXPECT_EQ(evaluated.size(), 1u);
  EXPECT_FALSE(invoke("plugin:event|listen", {{"event", "bad name!"}}).ok);
}

TEST_F(Channel, AppFacilityAnswersTheApplicationsIdentity) {
  EXPECT_EQ(invoke("plugin:app|version").text, "\"0.1.7\"");
  EXPECT_EQ(invoke("plugin:app|name").text, "\"Vellumora\"");
  EXPECT_EQ(invoke("plugin:app|identifier").text, "\"app.vellumora.wharvel\"");
  EXPECT_TRUE(invoke("plugin:app|vellumora_version").ok);
  EXPECT_FALSE(invoke("plugin:app|app_hide").ok);  // not granted
}

}  // namespace
