#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "config/application_configuration.hpp"
#include "config/build_settings.hpp"
#include "platform/app/state.hpp"
#include "platform/headless/test_app.hpp"
#include "platform/ipc/page_json.hpp"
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

  std::string key() const { return app.recorder->invoke_key; }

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
  };
  for (const auto& c : cases) {
    Answer a = send(c.message);
    EXPECT_FALSE(a.ok) << c.what;
    EXPECT_EQ(a.count, 1) << c.what;
  }
  using namespace std::string_literals;
  for (const std::string& args : {"{"s, "{} {}"s, "[1,]"s, "{\"label\":\"1\"}\0garbage"s}) {
    Answer a = *platform::headless::send_page_message(app, platform::headless::page_message(app, "set_dock_badge", args));
    EXPECT_FALSE(a.ok) << args;
    EXPECT_EQ(a.text, "\"malformed page message arguments\"") << args;
  }
  EXPECT_TRUE(dispatched.empty());
}

// Arguments nested deeper than any command reads: refused with a clear answer, not a crash, and
// only once the call was admitted.
TEST_F(Channel, DeepNestingIsRefusedBeforeAnythingCopiesIt) {
  std::string arrays = std::string(12000, '[') + std::string(12000, ']');
  std::string objects;
  for (int i = 0; i < 12000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(12000, '}');
  std::string in_unread_member = "{\"label\":\"3\",\"extra\":" + arrays + "}";
  for (const std::string& args : {arrays, objects, in_unread_member}) {
    Answer a = *platform::headless::send_page_message(app, platform::headless::page_message(app, "set_dock_badge", args));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, "\"page message nested too deeply\"");
  }
  // Brackets inside strings are text, and nesting up to the bound is fine.
  std::string texts = "{\"label\":\"" + std::string(500, '[') + "\"}";
  std::string at_bound = std::string(platform::PAGE_JSON_MAX_DEPTH, '[') + std::string(platform::PAGE_JSON_MAX_DEPTH, ']');
  for (const std::string& args : {texts, at_bound})
    EXPECT_TRUE(platform::headless::send_page_message(app, platform::headless::page_message(app, "set_dock_badge", args))->ok);
  // A command the table does not hold is refused by the check, whatever its arguments.
  Answer unknown = *platform::headless::send_page_message(app, platform::headless::page_message(app, "format_disk", arrays));
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.text, "\"Command format_disk not found\"");
  EXPECT_EQ(dispatched, (std::vector<std::string>{"set_dock_badge", "set_dock_badge"}));
}

// The access check decides before the arguments are read: a refused call with arguments that do
// not even parse gets the access refusal.
TEST_F(Channel, TheCheckComesBeforeTheArguments) {
  app.recorder->webviews.at("main").url = "https://elsewhere.example/";
  Answer a = *platform::headless::send_page_message(app, platform::headless::page_message(app, "set_dock_badge", "{"));
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.text.find("not allowed"), std::string::npos) << a.text;
}

TEST_F(Channel, LargeArgumentsAreReadOffTheMainThreadAndStillAnswered) {
  std::thread::id handled_on;
  std::size_t label_size = 0;
  dispatch = [&](platform::CommandRequest request) {
    handled_on = std::this_thread::get_id();
    label_size = std::get<Json>(request.body).at("label").get_ref<const std::string&>().size();
    request.reply.resolve(nullptr);
    return true;
  };
  std::string args = Json{{"label", std::string(4 << 20, 'x')}}.dump();
  auto answer = platform::headless::send_page_message(app, platform::headless::page_message(app, "set_dock_badge", args));
  platform::headless::await_answer(app, answer);
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->count, 1);
  EXPECT_EQ(label_size, std::size_t{4} << 20);
  EXPECT_EQ(handled_on, std::this_thread::get_id());  // handlers still run on the main thread
}

// A payload the backend hands over unread is read off the main thread, then handled as usual.
TEST_F(Channel, DeferredPayloadsAreReadThenHandled) {
  std::vector<std::string> labels;
  dispatch = [&](platform::CommandRequest request) {
    if (auto* args = std::get_if<Json>(&request.body)) labels.push_back(args->value("label", ""));
    else labels.push_back("bytes:" + std::to_string(std::get<std::vector<std::uint8_t>>(request.body).size()));
    request.reply.resolve(nullptr);
    return true;
  };
  auto send_deferred = [&](std::move_only_function<platform::Result<platform::PageData>()> read) {
    return platform::headless::await_answer(
        app, platform::headless::send_page_message(
                 app, platform::headless::page_message(app, "set_dock_badge", platform::DeferredPayload{std::move(read)})));
  };
  EXPECT_TRUE(send_deferred([] { return platform::PageData(std::string(R"({"label":"7"})")); }).ok);
  EXPECT_TRUE(send_deferred([] { return platform::PageData(std::vector<std::uint8_t>(3)); }).ok);
  Answer unreadable = send_deferred([]() -> platform::Result<platform::PageData> { return platform::fail("gone"); });
  EXPECT_FALSE(unreadable.ok);
  EXPECT_EQ(unreadable.text, "\"gone\"");
  Answer deep = send_deferred([] { return platform::PageData(std::string(10000, '[')); });
  EXPECT_EQ(deep.text, "\"page message nested too deeply\"");
  EXPECT_EQ(labels, (std::vector<std::string>{"7", "bytes:3"}));
}

// A handler that lets its reply go unanswered: the page still gets exactly one answer.
TEST_F(Channel, ADroppedReplyIsAnsweredForTheHandler) {
  std::optional<platform::CommandRequest> kept;
  dispatch = [&](platform::CommandRequest request) {
    if (request.name == "render_complete") kept.emplace(std::move(request));
    return request.name != "claude_generate";  // taken, and dropped at once
  };
  Answer dropped = invoke("set_dock_badge");
  EXPECT_FALSE(dropped.ok);
  EXPECT_EQ(dropped.count, 1);
  EXPECT_EQ(dropped.text, "\"command set_dock_badge ended without an answer\"");
  // Not taken: the channel's own answer, not the drop's.
  EXPECT_EQ(invoke("claude_generate").text, "\"Command claude_generate not found\"");
  auto later = platform::headless::send_page_message(app, platform::headless::command_message(app, "render_complete"));
  EXPECT_EQ(later->count, 0);
  kept.reset();
  app.backend->drain();
  EXPECT_EQ(later->count, 1);
  EXPECT_FALSE(later->ok);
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

// Listener ids are shared between the program and pages; a page removes only its own.
TEST_F(Channel, PagesCannotRemoveTheProgramsListeners) {
  int heard = 0;
  std::uint64_t program = app.handle.listen("deep-link://new-url", [&](platform::Event) { ++heard; });
  Answer a = invoke("plugin:event|unlisten", {{"event", "deep-link://new-url"}, {"eventId", program}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "\"event listener " + std::to_string(program) + " was not registered by this page\"");
  app.handle.emit("deep-link://new-url", "[]");
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(invoke("plugin:event|unlisten", {{"event", "x"}, {"eventId", 987654}}).ok);
}

// Events reach a page only while it shows an admitted document.
TEST_F(Channel, EventsAreWithheldFromDocumentsThatAreNotAdmitted) {
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "deep-link://new-url"}}).ok);
  auto& view = app.recorder->webviews.at("main");
  view.url = "https://elsewhere.example/";
  app.handle.emit("deep-link://new-url", R"(["vellumora://open/reset?token=secret"])");
  EXPECT_TRUE(view.evaluated.empty());
  EXPECT_EQ(view.withheld.size(), 1u);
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

// A plugin's command answers by what it returns, now or from a task; one that throws, directly
// or in its task, is a rejection. Every call is answered once.
TEST(PluginAnswers, TheChannelAnswersWhatTheCommandGives) {
  using platform::CommandCall;
  using platform::CommandOutcome;
  using platform::CommandTask;
  platform::Plugin plugin;
  plugin.name = "notification";
  plugin.commands.emplace("is_permission_granted", [](CommandCall) -> CommandOutcome { return Json{{"b", 1}, {"a", "\xff"}}; });
  plugin.commands.emplace("request_permission", [](CommandCall) -> CommandOutcome {
    return []() -> CommandTask { co_return Json("later"); }();
  });
  plugin.commands.emplace("permission_state", [](CommandCall) -> CommandOutcome {
    return []() -> CommandTask { co_return platform::fail("refused later", "test"); }();
  });
  plugin.commands.emplace("notify", [](CommandCall) -> CommandOutcome { throw std::runtime_error("boom"); });
  plugin.commands.emplace("check_permissions", [](CommandCall) -> CommandOutcome {
    return []() -> CommandTask {
      throw std::runtime_error("boom later");
      co_return Json();
    }();
  });
  platform::Builder builder;
  builder.plugin(std::move(plugin));
  auto app = platform::headless::start_test_app(
      std::move(builder), vellumora::config::build_application_configuration(vellumora::config::embedded_asset_table()));
  ASSERT_TRUE(app) << app.error().message;
  struct Case {
    const char* command;
    bool ok;
    const char* text;
  } cases[] = {
      {"is_permission_granted", true, "{\"a\":\"\xEF\xBF\xBD\",\"b\":1}"},  // bytes that are not UTF-8 become U+FFFD
      {"request_permission", true, R"("later")"},
      {"permission_state", false, R"("refused later")"},
      {"notify", false, R"("command plugin:notification|notify failed: boom")"},
      {"check_permissions", false, R"("command plugin:notification|check_permissions failed: boom later")"},
  };
  for (const auto& c : cases) {
    auto sent = platform::headless::send_page_message(
        *app, platform::headless::command_message(*app, std::string("plugin:notification|") + c.command));
    const Answer& answer = platform::headless::await_answer(*app, sent);
    EXPECT_EQ(answer.ok, c.ok) << c.command;
    EXPECT_EQ(answer.text, c.text) << c.command;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    app->backend->drain();
    EXPECT_EQ(answer.count, 1) << c.command;
  }
}
