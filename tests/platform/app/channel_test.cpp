#include <gtest/gtest.h>

#include <chrono>
#include <future>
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

// Commands of one page reach their handlers in the order it sent them: a small one waits for a
// larger one sent before it that is still being read, and one that cannot be read holds up
// nothing behind it.
TEST_F(Channel, HandlersSeeThePagesOrderWhateverTheSize) {
  std::vector<std::string> labels;
  dispatch = [&](platform::CommandRequest request) {
    labels.push_back(std::get<Json>(request.body).value("label", ""));
    request.reply.resolve(nullptr);
    return true;
  };
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  auto send_payload = [&](platform::PagePayload payload) {
    return platform::headless::send_page_message(
        app, platform::headless::page_message(app, "set_dock_badge", std::move(payload)));
  };
  std::vector<std::shared_ptr<platform::headless::PageAnswer>> answers;
  answers.push_back(send_payload(platform::DeferredPayload{[gate] {
    gate.wait();
    return platform::PageData(std::string(R"({"label":"first"})"));
  }}));
  answers.push_back(send_payload(std::string(R"({"label":"second"})")));
  answers.push_back(send_payload(Json{{"label", "third"}, {"pad", std::string(300000, 'x')}}.dump()));
  answers.push_back(send_payload(platform::DeferredPayload{[]() -> platform::Result<platform::PageData> {
    return platform::fail("unreadable");
  }}));
  answers.push_back(send_payload(std::string(R"({"label":"fifth"})")));
  EXPECT_TRUE(labels.empty());
  release.set_value();
  for (const auto& answer : answers) platform::headless::await_answer(app, answer);
  EXPECT_EQ(labels, (std::vector<std::string>{"first", "second", "third", "fifth"}));
  EXPECT_EQ(answers[3]->text, "\"unreadable\"");
  // With nothing left to wait for, a small message is handled at once again.
  EXPECT_TRUE(invoke("set_dock_badge", {{"label", "sixth"}}).ok);
  EXPECT_EQ(labels.back(), "sixth");
}

// Large named arguments beside bytes are read off the main thread, as a large payload is, and
// whatever was read there is also freed away from the thread that handles it.
TEST_F(Channel, LargeHeadersAreReadOffTheMainThread) {
  std::vector<std::size_t> path_sizes;
  std::vector<bool> freed_elsewhere;
  dispatch = [&](platform::CommandRequest request) {
    path_sizes.push_back(request.headers.value("path", "").size());
    freed_elsewhere.push_back(request.free_elsewhere != nullptr);
    request.reply.resolve(nullptr);
    return true;
  };
  auto with_headers = [&](platform::PageHeaders headers) {
    auto message = platform::headless::page_message(app, "render_complete", std::vector<std::uint8_t>{1, 2, 3});
    message.headers = std::move(headers);
    return platform::headless::await_answer(app, platform::headless::send_page_message(app, std::move(message)));
  };
  std::string path(1 << 20, 'p');
  EXPECT_TRUE(with_headers(Json{{"path", path}}.dump()).ok);
  EXPECT_TRUE(with_headers(platform::DeferredPayload{[&] { return platform::PageData(Json{{"path", path}}.dump()); }}).ok);
  EXPECT_TRUE(with_headers(std::string(R"({"path":"small"})")).ok);
  EXPECT_EQ(with_headers(std::string(1 << 20, '[')).text, "\"page message nested too deeply\"");
  EXPECT_EQ(with_headers("[" + std::string(1 << 20, ' ') + "]").text, "\"page message headers are not an object\"");
  EXPECT_EQ(path_sizes, (std::vector<std::size_t>{1 << 20, 1 << 20, 5}));
  EXPECT_EQ(freed_elsewhere, (std::vector<bool>{true, true, false}));
}

// An event with a payload too large to write out on the main thread still reaches every
// listener before the page hears that it went.
TEST_F(Channel, LargeEventPayloadsReachTheirListeners) {
  std::string payload(300000, 'e');
  std::size_t heard = 0;
  int answered = 0;
  int answered_when_heard = -1;
  app.handle.listen("studio://big", [&](platform::Event event) {
    heard = Json::parse(event.payload).get_ref<const std::string&>().size();
    answered_when_heard = answered;
  });
  Json args{{"event", "studio://big"}, {"payload", payload}};
  bool ok = false;
  app.backend->events().page_message(platform::headless::page_message(app, "plugin:event|emit", args.dump()),
                                     [&](std::string text) {
                                       ok = text == "[true,null]";
                                       ++answered;
                                     });
  for (int i = 0; i < 2000 && answered == 0; ++i) {
    app.backend->drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(ok);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(heard, payload.size());
  EXPECT_EQ(answered_when_heard, 0);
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

// A page's listeners belong to the document that registered them: the next document (after a
// reload or a navigation) neither removes them nor gets their events; a hidden document keeps
// them without hearing anything until it shows again; they end with it. The program's stay.
TEST_F(Channel, PageListenersLiveAsLongAsTheirDocument) {
  using platform::DocumentState;
  auto& view = app.recorder->webviews.at("main");
  auto change = [&](std::optional<std::uint64_t> document, DocumentState state) {
    app.backend->events().document_changed({"main", document, state});
  };
  int heard = 0;
  app.handle.listen("deep-link://new-url", [&](platform::Event) { ++heard; });
  auto emit = [&] { app.handle.emit("deep-link://new-url", "[]"); };
  Answer listened = invoke("plugin:event|listen", {{"event", "deep-link://new-url"}});
  ASSERT_TRUE(listened.ok) << listened.text;
  Json id = Json::parse(listened.text);
  Json unlisten = {{"event", "deep-link://new-url"}, {"eventId", id}};
  std::string not_ours = "\"event listener " + listened.text + " was not registered by this page\"";

  view.document = 2;
  EXPECT_EQ(invoke("plugin:event|unlisten", unlisten).text, not_ours);
  emit();
  EXPECT_TRUE(view.evaluated.empty());
  EXPECT_EQ(view.withheld.size(), 1u);  // the web view would not run it in document 2

  change(1, DocumentState::hidden);
  emit();
  EXPECT_EQ(view.withheld.size(), 1u);  // not even sent while document 1 waits in the cache
  change(1, DocumentState::shown);
  view.document = 1;
  emit();
  EXPECT_EQ(view.evaluated.size(), 1u);
  // Another document shows: those before it are hidden, announced or not, until one says it
  // shows again.
  change(std::nullopt, DocumentState::hidden);
  emit();
  EXPECT_EQ(view.withheld.size(), 1u);
  change(1, DocumentState::shown);
  emit();
  EXPECT_EQ(view.evaluated.size(), 2u);

  change(1, DocumentState::gone);
  emit();
  EXPECT_EQ(view.evaluated.size(), 2u);
  EXPECT_EQ(invoke("plugin:event|unlisten", unlisten).text, not_ours);
  EXPECT_EQ(heard, 6);

  // The web process ends: every document of the web view goes, hidden ones too.
  view.document = 3;
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "deep-link://new-url"}}).ok);
  change(3, DocumentState::hidden);
  view.document = 4;
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "deep-link://new-url"}}).ok);
  change(std::nullopt, DocumentState::gone);
  emit();
  EXPECT_EQ(view.evaluated.size(), 2u);
  EXPECT_EQ(view.withheld.size(), 1u);
  EXPECT_EQ(platform::framework_state(app.handle).listeners.size(), 1u);
  EXPECT_EQ(heard, 7);
}

// The engine drops cached documents silently; past the few it can hold, the oldest hidden ones
// are taken as gone, with their listeners.
TEST_F(Channel, OnlyTheLatestHiddenDocumentsKeepTheirListeners) {
  auto& view = app.recorder->webviews.at("main");
  std::vector<Json> ids;
  const std::uint64_t shown = platform::HIDDEN_DOCUMENTS_KEPT + 4;
  for (std::uint64_t document = 1; document <= shown; ++document) {
    view.document = document;
    Answer listened = invoke("plugin:event|listen", {{"event", "x"}});
    ASSERT_TRUE(listened.ok) << listened.text;
    ids.push_back(Json::parse(listened.text));
    app.backend->events().document_changed({"main", document, platform::DocumentState::hidden});
  }
  for (std::uint64_t document = 1; document <= shown; ++document) {
    view.document = document;
    bool kept = invoke("plugin:event|unlisten", {{"event", "x"}, {"eventId", ids[document - 1]}}).ok;
    EXPECT_EQ(kept, document > 4) << document;
  }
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

// Arguments marked as too large to free in place reach their freer exactly once, whichever copy
// or move of them is the last to let them go.
TEST(CommandArguments, HandLargeValuesToTheirFreerOnce) {
  static int handed = 0;
  static std::size_t size = 0;
  handed = 0;
  {
    platform::CommandArguments args("c", Json::array({1, 2, 3}));
    args.free_elsewhere = [](platform::InvokeBody&& body, Json&&) {
      ++handed;
      size = std::get<Json>(body).size();
    };
    platform::CommandArguments copy = args;  // a copy frees its own, in place
    platform::CommandArguments moved = std::move(args);
    platform::CommandArguments assigned;
    assigned = std::move(moved);
    EXPECT_EQ(handed, 0);
    assigned = platform::CommandArguments("d");  // what it held goes now
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(size, 3u);
  }
  EXPECT_EQ(handed, 1);
}
