// notification: permission answers and notify; process: exit and restart.
#include <filesystem>

#include "tests/platform/plugins/commands/page.hpp"

namespace plugin_test {
namespace {

using Notifications = Page;
using Process = Page;

// Each permission query answers as granted without asking anyone. The table pairs a command with
// the exact JSON text of its answer: a bare boolean true for the first command, and the quoted
// string "granted" for the other three.
TEST_F(Notifications, PermissionIsAlwaysGranted) {
  struct Case {
    const char* cmd;
    const char* answer;
  } cases[] = {
      {"plugin:notification|is_permission_granted", "true"},
      {"plugin:notification|request_permission", "\"granted\""},
      {"plugin:notification|permission_state", "\"granted\""},
      {"plugin:notification|check_permissions", "\"granted\""},
  };
  for (const auto& c : cases) {
    // Streaming c.cmd into each expectation names the failing command, because all four cases
    // share one test.
    Answer a = invoke(c.cmd);
    EXPECT_TRUE(a.ok) << c.cmd;
    EXPECT_EQ(a.text, c.answer) << c.cmd;
  }
}

TEST_F(Notifications, NotifyShowsTheTitleAndBody) {
  // The icon key is accepted alongside title and body, but only title and body are checked in the
  // record.
  Answer a = invoke("plugin:notification|notify", {{"options", {{"title", "Render done"}, {"body", "Room 4"}, {"icon", "x"}}}});
  EXPECT_TRUE(a.ok) << a.text;
  // A notify that succeeds resolves to JSON null, not to any description of what was shown.
  EXPECT_EQ(a.text, "null");
  ASSERT_EQ(rec().notifications.size(), 1u);
  EXPECT_EQ(rec().notifications[0].title, "Render done");
  EXPECT_EQ(rec().notifications[0].body, "Room 4");
  // Index 1 below exists only because the first call recorded exactly one notification at index 0.
  EXPECT_TRUE(invoke("plugin:notification|notify", {{"options", {{"title", "Only a title"}}}}).ok);
  // A notification given only a title is recorded with its body unset, not with an empty text.
  EXPECT_FALSE(rec().notifications[1].body);
}

TEST_F(Notifications, NotifyRefusesWhatItCannotShow) {
  struct Case {
    const char* what;
    Json args;
    const char* reason;
  } cases[] = {
      {"no options", Json::object(), "missing required key options"},
      {"options not an object", {{"options", "hello"}}, "expected an object"},
      {"no title", {{"options", {{"body", "b"}}}}, "needs a title"},
      {"title not text", {{"options", {{"title", 5}}}}, "\"title\""},
      {"body not text", {{"options", {{"title", "t"}, {"body", {1}}}}}, "\"body\""},
  };
  // Each refusal is matched by a fragment of its failure text, so the wording around the reason
  // may change without breaking the test.
  for (const auto& c : cases) {
    Answer a = invoke("plugin:notification|notify", c.args);
    EXPECT_FALSE(a.ok) << c.what;
    EXPECT_NE(error_of(a).find(c.reason), std::string::npos) << c.what << ": " << error_of(a);
  }
  // No refused call reached the recorder, so nothing was shown.
  EXPECT_TRUE(rec().notifications.empty());
  // With fail_notification set, the recorder refuses. The failure text is the command, then
  // "failed:", then the reason the recorder gave.
  rec().fail_notification = true;
  Answer failed = invoke("plugin:notification|notify", {{"options", {{"title", "t"}}}});
  EXPECT_EQ(error_of(failed), "plugin:notification|notify failed: no notification server");
}

TEST_F(Process, ExitEndsTheLoopWithTheGivenStatus) {
  struct Case {
    Json args;
    int status;
  } cases[] = {{{{"code", 3}}, 3}, {Json::object(), 0}, {{{"code", -1}}, -1}, {{{"code", nullptr}}, 0}};
  for (const auto& c : cases) {
    // Resetting before each case keeps the status left by the previous case from satisfying this
    // one.
    rec().quit_status.reset();
    Answer a = invoke("plugin:process|exit", c.args);
    EXPECT_TRUE(a.ok) << c.args.dump();
    EXPECT_EQ(rec().quit_status, c.status) << c.args.dump();
  }
}

TEST_F(Process, ExitRefusesACodeThatIsNoStatus) {
  // Every one of these is refused: a numeric string, a fraction, 4294967296 (2^32, beyond any
  // 32-bit status) and a boolean. The reason names the key in backticks.
  for (Json code : {Json("1"), Json(1.5), Json(4294967296LL), Json(true)}) {
    Answer a = invoke("plugin:process|exit", {{"code", code}});
    EXPECT_FALSE(a.ok) << code.dump();
    EXPECT_NE(error_of(a).find("`code`"), std::string::npos) << error_of(a);
  }
  // quit_status is still unset, so no refused exit ended the loop.
  EXPECT_FALSE(rec().quit_status);
}

TEST_F(Process, RestartEndsTheLoopOrSaysWhyNot) {
  // One restart is counted, and the loop ends with status 0.
  Answer a = invoke("plugin:process|restart");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(rec().restarts, 1);
  EXPECT_EQ(rec().quit_status, 0);
  // Outside an installation it is the file this process started from.
  EXPECT_EQ(rec().restarted_program, std::filesystem::canonical("/proc/self/exe").string());
  // With fail_restart set, the call fails with the recorder's reason and the restart count stays
  // at 1.
  rec().fail_restart = true;
  Answer failed = invoke("plugin:process|restart");
  EXPECT_EQ(error_of(failed), "plugin:process|restart failed: the program cannot be found again");
  EXPECT_EQ(rec().restarts, 1);
}

}  // namespace
}  // namespace plugin_test
