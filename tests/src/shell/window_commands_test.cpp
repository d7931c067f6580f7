// The three desktop commands as the page calls them: what they answer and what they do.
#include <optional>
#include <string>
#include <vector>

#include "config/build_settings.hpp"
#include "src/shell/navigation.hpp"
#include "tests/src/shell/shell_fixture.hpp"

namespace vellumora::testing {
namespace {

using platform::Json;

// A raw byte body, used when a row's args are empty, to check how each command reports a payload
// that isn't JSON.
const platform::InvokeBody BYTES = std::vector<std::uint8_t>{1, 2, 3};

// A failure answer is the error text encoded as a JSON string, so any quotes inside it come out
// escaped.
std::string failure(std::string_view text) { return Json(text).dump(); }

// A row's arguments: JSON text, or (when empty) a raw byte payload.
platform::InvokeBody body_of(std::string_view json) {
  return json.empty() ? BYTES : platform::InvokeBody(Json::parse(json));
}

struct BadgeRow {
  std::string_view args;
  std::string answer;
  std::optional<std::string> badge;  // after starting from "7"
};

// Each row starts from badge "7". Any string label, even " ", replaces it; an empty string, null,
// a missing label or a non-object body clears it and answers null. A label of the wrong type fails
// with a message naming the JSON type and leaves "7". ok must be true exactly when the answer is
// "null".
TEST_F(ShellTest, SetDockBadgeReadsLabel) {
  const std::vector<BadgeRow> rows = {
      {R"({"label":"3"})", "null", "3"},
      {R"({"label":" "})", "null", " "},
      {R"({"label":""})", "null", std::nullopt},
      {R"({"label":null})", "null", std::nullopt},
      {R"({})", "null", std::nullopt},
      {R"(null)", "null", std::nullopt},
      {R"(["3"])", "null", std::nullopt},
      {R"("label")", "null", std::nullopt},
      {R"({"label":5})",
       failure("invalid args `label` for command `set_dock_badge`: invalid type: integer `5`, expected a string"),
       "7"},
      {R"({"label":true})",
       failure("invalid args `label` for command `set_dock_badge`: invalid type: boolean `true`, expected a string"),
       "7"},
      {R"({"label":-2.5})",
       failure("invalid args `label` for command `set_dock_badge`: invalid type: floating point `-2.5`, expected a string"),
       "7"},
      {R"({"label":["3"]})",
       failure("invalid args `label` for command `set_dock_badge`: invalid type: sequence, expected a string"),
       "7"},
      {R"({"label":{"n":3}})",
       failure("invalid args `label` for command `set_dock_badge`: invalid type: map, expected a string"),
       "7"},
      {"",
       failure("invalid args `label` for command `set_dock_badge`: command set_dock_badge expected a "
               "value for key label but the IPC call used a bytes payload"),
       "7"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    main_record().badge = "7";
    Answer answer = call_body("set_dock_badge", body_of(row.args));
    EXPECT_TRUE(answer.taken);
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.ok, row.answer == "null");
    EXPECT_EQ(answer.json, row.answer);
    EXPECT_EQ(main_record().badge, row.badge);
  }
}

struct NotificationRow {
  std::string_view args;
  std::string answer;
  std::optional<platform::Notification> shown;
};

// Missing or null fields fall back to "Vellumora" and "Render complete." independently, while
// empty strings are kept as given. Title is read first, so {"title":1,"body":2} reports only
// title, and any failure shows no notification.
TEST_F(ShellTest, RenderCompleteReadsTitleThenBody) {
  using N = platform::Notification;
  const std::vector<NotificationRow> rows = {
      {R"({})", "null", N{"Vellumora", "Render complete."}},
      {R"(null)", "null", N{"Vellumora", "Render complete."}},
      {R"({"title":null,"body":null})", "null", N{"Vellumora", "Render complete."}},
      {R"({"title":"","body":""})", "null", N{"", ""}},
      {R"({"title":"Cut 3"})", "null", N{"Cut 3", "Render complete."}},
      {R"({"body":"Film \"Ash\"\nready"})", "null", N{"Vellumora", "Film \"Ash\"\nready"}},
      {R"({"title":1,"body":2})",
       failure("invalid args `title` for command `render_complete`: invalid type: integer `1`, expected a string"),
       std::nullopt},
      {R"({"title":"T","body":false})",
       failure("invalid args `body` for command `render_complete`: invalid type: boolean `false`, expected a string"),
       std::nullopt},
      {"",
       failure("invalid args `title` for command `render_complete`: command render_complete expected a "
               "value for key title but the IPC call used a bytes payload"),
       std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    rec().notifications.clear();
    Answer answer = call_body("render_complete", body_of(row.args));
    EXPECT_TRUE(answer.taken);
    EXPECT_EQ(answer.json, row.answer);
    if (row.shown) {
      ASSERT_EQ(rec().notifications.size(), 1u);
      EXPECT_EQ(rec().notifications[0].title, row.shown->title);
      EXPECT_EQ(rec().notifications[0].body, row.shown->body);
    } else {
      EXPECT_TRUE(rec().notifications.empty());
    }
  }
}

struct JumpRow {
  std::string_view args;
  std::string answer;
  std::optional<std::string> path;  // the path navigated to
};

// Index 0 or a missing index gives "/", 1 gives "/films", 2 gives "/films/new", and 3 or anything
// larger up to the u64 maximum gives "/settings". A path string wins over the index, even when
// empty; a null path falls back to the index.
TEST_F(ShellTest, JumpRoomReadsIndexThenPath) {
  const std::string_view prefix = "invalid args `index` for command `jump_room`: ";
  auto index_failure = [&](std::string_view description) {
    return failure(std::string(prefix) + std::string(description));
  };
  // Index is read first, so a bad index fails even beside a valid path. Numbers written with a
  // fraction or exponent, or beyond u64, are reported as floating point: 1e2 as 100.0, and 2^64 as
  // 18446744073709551616.0.
  const std::vector<JumpRow> rows = {
      {R"({})", "null", "/"},
      {R"(null)", "null", "/"},
      {R"({"index":null})", "null", "/"},
      {R"({"index":0})", "null", "/"},
      {R"({"index":1})", "null", "/films"},
      {R"({"index":2})", "null", "/films/new"},
      {R"({"index":3})", "null", "/settings"},
      {R"({"index":99})", "null", "/settings"},
      {R"({"index":18446744073709551615})", "null", "/settings"},
      {R"({"index":1,"path":"/films/12"})", "null", "/films/12"},
      {R"({"path":""})", "null", ""},
      {R"({"path":null,"index":2})", "null", "/films/new"},
      {R"({"index":-1})", index_failure("invalid value: integer `-1`, expected u64"), std::nullopt},
      {R"({"index":-1,"path":"/films"})", index_failure("invalid value: integer `-1`, expected u64"),
       std::nullopt},
      {R"({"index":1.5})", index_failure("invalid type: floating point `1.5`, expected u64"), std::nullopt},
      {R"({"index":2.0})", index_failure("invalid type: floating point `2.0`, expected u64"), std::nullopt},
      {R"({"index":1e2})", index_failure("invalid type: floating point `100.0`, expected u64"), std::nullopt},
      {R"({"index":18446744073709551616})",
       index_failure("invalid type: floating point `18446744073709551616.0`, expected u64"), std::nullopt},
      {R"({"index":"2","path":"/films"})", index_failure("invalid type: string \"2\", expected u64"),
       std::nullopt},
      {R"({"index":true})", index_failure("invalid type: boolean `true`, expected u64"), std::nullopt},
      {R"({"index":[1]})", index_failure("invalid type: sequence, expected u64"), std::nullopt},
      {R"({"index":1,"path":5})",
       failure("invalid args `path` for command `jump_room`: invalid type: integer `5`, expected a string"),
       std::nullopt},
      {"",
       index_failure("command jump_room expected a value for key index but the IPC call used a bytes payload"),
       std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    // Cleared for each row so the checks see only this row's script and focus request.
    main_view().evaluated.clear();
    main_record().focus_requests = 0;
    Answer answer = call_body("jump_room", body_of(row.args));
    EXPECT_TRUE(answer.taken);
    EXPECT_EQ(answer.json, row.answer);
    if (row.path) {
      ASSERT_EQ(scripts().size(), 1u);
      EXPECT_EQ(scripts()[0], navigation_script(*row.path, in_app_url(*row.path)));
      EXPECT_EQ(main_record().focus_requests, 1);
    } else {
      EXPECT_TRUE(scripts().empty());
      EXPECT_EQ(main_record().focus_requests, 0);
    }
  }
}

// An empty path reaches the hook as "" while location.assign gets the origin plus "/".
TEST_F(ShellTest, EmptyPathFallsBackToTheOriginWithASlash) {
  call("jump_room", R"({"path":""})");
  ASSERT_EQ(scripts().size(), 1u);
  EXPECT_NE(scripts()[0].find("location.assign(\"" + std::string(config::PRODUCTION_ORIGIN) + "/\")"),
            std::string::npos);
  EXPECT_NE(scripts()[0].find("__VELLUMORA_NAVIGATE__(\"\")"), std::string::npos);
}

// With main closed, the commands come from webview "other". Each is still taken and answers null
// with ok set, and no script reaches "other".
TEST_F(ShellTest, WithoutWindowMainEveryCommandAnswersNullAndDoesNothing) {
  backend().add_webview("other", "other");
  backend().close_window("main");
  for (auto [name, args] : {std::pair{"set_dock_badge", R"({"label":"3"})"},
                            std::pair{"render_complete", R"({})"},
                            std::pair{"jump_room", R"({"index":1})"}}) {
    SCOPED_TRACE(name);
    platform::InvokeBody body(Json::parse(args));
    Answer answer = call_body(name, std::move(body), "other");
    EXPECT_TRUE(answer.taken);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, "null");
  }
  EXPECT_FALSE(rec().windows.contains("main"));
  EXPECT_TRUE(rec().webviews.at("other").evaluated.empty());
  // The notification is the application's, not the window's.
  EXPECT_EQ(rec().notifications.size(), 1u);
}

// Every effect is made to fail, yet each command answers null. jump_room still asks for focus
// once, after its script was refused.
TEST_F(ShellTest, FailedEffectsStillAnswerNull) {
  main_record().fail_badge = true;
  rec().fail_notification = true;
  main_view().fail_eval = true;
  main_record().fail_focus = true;
  EXPECT_EQ(call("set_dock_badge", R"({"label":"3"})").json, "null");
  EXPECT_EQ(call("render_complete", R"({})").json, "null");
  EXPECT_EQ(call("jump_room", R"({"index":1})").json, "null");
  EXPECT_EQ(main_record().focus_requests, 1);  // asked although the script was refused
}

// Command names must match exactly: a different case, spaces, hyphens, a trailing newline, a
// prefix or an unknown name is not taken. The reply never runs, and no badge, script or
// notification appears.
TEST_F(ShellTest, NamesMatchByteForByte) {
  for (std::string name : {"Set_dock_badge", "set_dock_badge ", " jump_room", "set-dock-badge",
                           "JUMP_ROOM", "render_complete\n", "claude-status", "claude_generat", "",
                           "unknown"}) {
    SCOPED_TRACE(name);
    Answer answer = call(name, R"({"label":"3","index":1})");
    EXPECT_FALSE(answer.taken);
    EXPECT_FALSE(answer.answered);
  }
  EXPECT_FALSE(main_record().badge);
  EXPECT_TRUE(scripts().empty());
  EXPECT_TRUE(rec().notifications.empty());
}

}  // namespace
}  // namespace vellumora::testing
