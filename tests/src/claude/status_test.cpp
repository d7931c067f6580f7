/*
 * Checks how the Claude Code program is found and how its two checks become a ClaudeStatus.
 * locate_claude_binary takes VELLUMORA_CLAUDE_BIN as given when it is valid Unicode; otherwise it
 * tries the system-wide candidates, then two places under HOME, then the bare name claude.
 * probe_claude_status runs the version check and, only when that succeeds, the sign-in check,
 * whose JSON answer decides authentication. claude_status_json writes six members in a fixed
 * order, with absent texts as null.
 */
#include "src/claude/status.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "claude_test_support.hpp"

namespace vellumora::claude {

// Lets gtest print a ClaudeStatus as its JSON text when an EXPECT_EQ on statuses fails.
void PrintTo(const ClaudeStatus& status, std::ostream* os) { *os << claude_status_json(status); }

namespace {

using namespace testing;

// True when either of the first two candidates is a regular file; the error_code overload keeps a
// failing check from throwing. Tests expecting a HOME candidate or the bare name skip then, since
// that file would win.
bool system_candidate_present() {
  std::error_code ignored;
  return fs::is_regular_file(CLAUDE_BINARY_CANDIDATES[0].path, ignored) ||
         fs::is_regular_file(CLAUDE_BINARY_CANDIDATES[1].path, ignored);
}

class ClaudeLocateTest : public ClaudeFixture {
 protected:
  // Each test starts with no named binary and with HOME set to an empty directory under dir().
  void SetUp() override {
    ClaudeFixture::SetUp();
    ::unsetenv("VELLUMORA_CLAUDE_BIN");
    home_ = dir() / "home";
    fs::create_directories(home_);
    set_env("HOME", home_.string());
  }
  // Writes a two-line script at home_/relative, creating its parent directories first, and returns
  // the full path.
  fs::path place(const std::string& relative) {
    auto path = home_ / relative;
    fs::create_directories(path.parent_path());
    write_file(path, "#!/bin/sh\n");
    return path;
  }
  fs::path home_;
};

// The named value comes back unchanged even when it is missing, empty, relative or a bare name; a
// value that is not valid Unicode falls through the search to the HOME candidate.
TEST_F(ClaudeLocateTest, NamedExecutableIsUsedUnchanged) {
  place(".local/bin/claude");
  for (const char* named : {"/nowhere/claude", "", "relative/claude", "claude-nightly"}) {
    set_env("VELLUMORA_CLAUDE_BIN", named);
    EXPECT_EQ(locate_claude_binary(), named);
  }
  // Not valid Unicode: as if unset.
  set_env("VELLUMORA_CLAUDE_BIN", "/opt/\xFF/claude");
  if (system_candidate_present()) GTEST_SKIP() << "a system-wide Claude Code is installed";
  EXPECT_EQ(locate_claude_binary(), (home_ / ".local/bin/claude").string());
}

// With nothing placed, the bare name claude comes back; .claude/local/claude is used until
// .local/bin/claude appears and wins. A HOME of home/ joins to home/.local/bin/claude with a
// single slash; an unset HOME, or one that is not valid Unicode, falls back to claude.
TEST_F(ClaudeLocateTest, HomeCandidatesInOrder) {
  if (system_candidate_present()) GTEST_SKIP() << "a system-wide Claude Code is installed";
  EXPECT_EQ(locate_claude_binary(), "claude");

  const auto second = place(".claude/local/claude");
  EXPECT_EQ(locate_claude_binary(), second.string());

  place(".local/bin/claude");
  EXPECT_EQ(locate_claude_binary(), (home_ / ".local/bin/claude").string());
  set_env("HOME", home_.string() + "/");
  EXPECT_EQ(locate_claude_binary(), home_.string() + "/.local/bin/claude");

  ::unsetenv("HOME");
  EXPECT_EQ(locate_claude_binary(), "claude");
  set_env("HOME", home_.string() + "\xFF");
  EXPECT_EQ(locate_claude_binary(), "claude");
}

// The file type is tested on the link target: a directory or a dangling link at the first place is
// passed over, while a link to a regular file is taken and returned as the link's own path.
TEST_F(ClaudeLocateTest, OnlyRegularFilesQualifyLinksFollowed) {
  if (system_candidate_present()) GTEST_SKIP() << "a system-wide Claude Code is installed";
  const auto first = home_ / ".local/bin/claude";
  const auto second = place(".claude/local/claude");
  fs::create_directories(first);
  EXPECT_EQ(locate_claude_binary(), second.string()) << "a directory does not qualify";
  fs::remove(first);
  fs::create_symlink(home_ / "missing", first);
  EXPECT_EQ(locate_claude_binary(), second.string()) << "a broken link does not qualify";
  fs::remove(first);
  fs::create_symlink(second, first);
  EXPECT_EQ(locate_claude_binary(), first.string()) << "a link to a file qualifies";
}

// An empty HOME gives a candidate relative to the working directory, so the file is found only
// because the test moves into home_ first.
TEST_F(ClaudeLocateTest, EmptyHomeGivesPathsRelativeToTheWorkingDirectory) {
  if (system_candidate_present()) GTEST_SKIP() << "a system-wide Claude Code is installed";
  place(".local/bin/claude");
  set_env("HOME", "");
  const auto previous = fs::current_path();
  fs::current_path(home_);
  const auto found = locate_claude_binary();
  fs::current_path(previous);
  EXPECT_EQ(found, ".local/bin/claude");
}

// Only the file type is tested, so the non-executable first candidate is chosen over the
// executable fake in the second place, and the probe then reports that it is not installed.
TEST_F(ClaudeLocateTest, CandidateWithoutExecutePermissionIsChosenAndCannotStart) {
  if (system_candidate_present()) GTEST_SKIP() << "a system-wide Claude Code is installed";
  const auto first = place(".local/bin/claude");
  fs::permissions(first, fs::perms::owner_read | fs::perms::owner_write);
  const auto second = home_ / ".claude/local/claude";
  fs::create_directories(second.parent_path());
  fs::copy_file(FAKE_CLAUDE_PATH, second);
  EXPECT_EQ(locate_claude_binary(), first.string());
  auto status = probe_claude_status();
  EXPECT_FALSE(status.installed);
  EXPECT_EQ(status.message, "Claude Code is not installed on this Mac.");
}

// One row of the probe table: the variables set, the full status expected, and whether a sign-in
// record should exist.
struct ProbeCase {
  const char* name;
  std::vector<std::pair<const char*, std::string>> env;
  ClaudeStatus expected;
  bool sign_in_checked;
};


const std::string VERSION = "2.1.0 (Claude Code)";
const std::string NOT_SIGNED_IN = "Claude Code is not signed in.";
const std::string BILLING =
    "Claude Code must be signed in with a Claude Pro or Max account, not Console billing.";

// Status of an installed program that is not signed in: installed true, authenticated false, the
// version the fake prints by default, then the given method, plan and message.
ClaudeStatus signed_out(std::optional<std::string> method, std::optional<std::string> plan,
                        std::string message = NOT_SIGNED_IN) {
  return {true, false, VERSION, std::move(method), std::move(plan), std::move(message)};
}

using ClaudeProbeTest = ClaudeFixture;

// A failing or killed version check, or a named program that cannot be found, ends the probe
// before the sign-in check. The sign-in exit status is ignored, and the version text is trimmed
// and repaired. The answer must be one JSON object with loggedIn the boolean true, authMethod
// exactly claude.ai and subscriptionType exactly pro or max. Otherwise the status is signed out,
// echoing method and plan only when the answer is an object and they are strings, with the billing
// message once loggedIn is true.
TEST_F(ClaudeProbeTest, Outcomes) {
  const std::string auth = "FAKE_CLAUDE_AUTH_STDOUT";
  const ProbeCase cases[] = {
      {"max subscription", {}, {true, true, VERSION, "claude.ai", "max", std::nullopt}, true},
      {"pro subscription, failing exit status",
       {{auth.c_str(), R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"pro"})"},
        {"FAKE_CLAUDE_AUTH_EXIT", "1"}},
       {true, true, VERSION, "claude.ai", "pro", std::nullopt}, true},
      {"version of white space only", {{"FAKE_CLAUDE_VERSION_STDOUT", " \n\t"}},
       {true, true, "", "claude.ai", "max", std::nullopt}, true},
      {"version not UTF-8", {{"FAKE_CLAUDE_VERSION_STDOUT", "\n1.0 \xFF\n"}},
       {true, true, "1.0 \xEF\xBF\xBD", "claude.ai", "max", std::nullopt}, true},
      {"version check fails", {{"FAKE_CLAUDE_VERSION_EXIT", "2"}},
       {false, false, std::nullopt, std::nullopt, std::nullopt,
        "Claude Code could not be started on this Mac."}, false},
      {"version check killed", {{"FAKE_CLAUDE_VERSION_SIGNAL", "9"}},
       {false, false, std::nullopt, std::nullopt, std::nullopt,
        "Claude Code could not be started on this Mac."}, false},
      {"named file missing", {{"VELLUMORA_CLAUDE_BIN", "/nonexistent/claude"}},
       {false, false, std::nullopt, std::nullopt, std::nullopt,
        "Claude Code is not installed on this Mac."}, false},
      {"named empty", {{"VELLUMORA_CLAUDE_BIN", ""}},
       {false, false, std::nullopt, std::nullopt, std::nullopt,
        "Claude Code is not installed on this Mac."}, false},
      {"bare name not on PATH", {{"VELLUMORA_CLAUDE_BIN", "vlm-claude-surely-absent"}},
       {false, false, std::nullopt, std::nullopt, std::nullopt,
        "Claude Code is not installed on this Mac."}, false},
      {"logged out", {{auth.c_str(), R"({"loggedIn":false,"authMethod":"claude.ai","subscriptionType":"max"})"}},
       signed_out("claude.ai", "max"), true},
      {"no output", {{auth.c_str(), ""}}, signed_out(std::nullopt, std::nullopt), true},
      {"not JSON", {{auth.c_str(), "Not logged in"}}, signed_out(std::nullopt, std::nullopt), true},
      {"JSON then text",
       {{auth.c_str(), R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"max"} ok)"}},
       signed_out(std::nullopt, std::nullopt), true},
      {"array", {{auth.c_str(), R"([{"loggedIn":true}])"}}, signed_out(std::nullopt, std::nullopt), true},
      {"string", {{auth.c_str(), R"("loggedIn")"}}, signed_out(std::nullopt, std::nullopt), true},
      {"loggedIn as a string",
       {{auth.c_str(), R"({"loggedIn":"true","authMethod":"claude.ai","subscriptionType":"max"})"}},
       signed_out("claude.ai", "max"), true},
      {"method in other case",
       {{auth.c_str(), R"({"loggedIn":true,"authMethod":"Claude.ai","subscriptionType":"max"})"}},
       signed_out("Claude.ai", "max", BILLING), true},
      {"console account",
       {{auth.c_str(), R"({"loggedIn":true,"authMethod":"console","subscriptionType":"pro"})"}},
       signed_out("console", "pro", BILLING), true},
      {"capitalised plan",
       {{auth.c_str(), R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"Pro"})"}},
       signed_out("claude.ai", "Pro", BILLING), true},
      {"no plan, method not a string",
       {{auth.c_str(), R"({"loggedIn":true,"authMethod":7})"}},
       signed_out(std::nullopt, std::nullopt, BILLING), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvSnapshot restore;
    clear_dumps();
    for (const auto& [name, value] : c.env) set_env(name, value);
    EXPECT_EQ(probe_claude_status(), c.expected);
    EXPECT_EQ(dumps("auth").size(), c.sign_in_checked ? 1u : 0u);
  }
}

// The NUL makes the bytes after the object trailing text, so the answer is not JSON, and method
// and plan are null.
TEST_F(ClaudeProbeTest, SignInAnswerFollowedByANulIsNotJson) {
  using namespace std::string_literals;
  write_file(dir() / "auth.out",
             R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"max"})"s + '\0' + "x");
  set_env("FAKE_CLAUDE_AUTH_STDOUT_FILE", (dir() / "auth.out").string());
  EXPECT_EQ(probe_claude_status(), signed_out(std::nullopt, std::nullopt));
}

// The version check passes and the file is then gone, so the status keeps the version while
// reporting that sign-in could not be checked.
TEST_F(ClaudeProbeTest, SignInCheckThatCannotStart) {
  // A copy of the fake that removes itself once it has answered the version check.
  const auto copy = dir() / "claude";
  fs::copy_file(FAKE_CLAUDE_PATH, copy);
  set_env("VELLUMORA_CLAUDE_BIN", copy.string());
  set_env("FAKE_CLAUDE_VERSION_UNLINK", copy.string());
  EXPECT_EQ(probe_claude_status(),
            (ClaudeStatus{true, false, VERSION, std::nullopt, std::nullopt,
                          "Claude Code sign-in could not be checked."}));
}

// Unlike the generation run, both checks run in the caller's current directory; only the sign-in
// check has the scrubbed variables removed, and other variables reach it unchanged.
TEST_F(ClaudeProbeTest, ProviderVariablesReachOnlyTheVersionCheck) {
  for (auto name : CLAUDE_SCRUBBED_ENV) set_env(std::string(name).c_str(), "provider-value");
  set_env("VLM_CLAUDE_KEPT", "kept");
  (void)probe_claude_status();
  auto version = dumps("version");
  auto sign_in = dumps("auth");
  ASSERT_EQ(version.size(), 1u);
  ASSERT_EQ(sign_in.size(), 1u);
  for (auto name : CLAUDE_SCRUBBED_ENV) {
    EXPECT_EQ(version[0]["env"].value(std::string(name), ""), "provider-value") << name;
    EXPECT_FALSE(sign_in[0]["env"].contains(std::string(name))) << name;
  }
  EXPECT_EQ(sign_in[0]["env"]["VLM_CLAUDE_KEPT"], "kept");
  EXPECT_EQ(version[0]["argv"], (Json{FAKE_CLAUDE_PATH, "--version"}));
  EXPECT_EQ(sign_in[0]["argv"], (Json{FAKE_CLAUDE_PATH, "auth", "status"}));
  EXPECT_EQ(version[0]["cwd"], fs::current_path().string());
  EXPECT_EQ(sign_in[0]["cwd"], fs::current_path().string());
}

// A quoted panic message is escaped once inside the message text and again by the JSON writer,
// hence the triple backslashes. A cancelled join reads "was cancelled", and a panic without a
// message ends at "panicked".
TEST(ClaudeStatusJsonTest, SixMembersInOrderAbsentTextsAsNull) {
  EXPECT_EQ(claude_status_json({true, true, "2.1 \"beta\"", "claude.ai", "max", std::nullopt}),
            R"({"installed":true,"authenticated":true,"version":"2.1 \"beta\"",)"
            R"("authMethod":"claude.ai","subscriptionType":"max","message":null})");
  EXPECT_EQ(claude_status_json({}),
            R"({"installed":false,"authenticated":false,"version":null,"authMethod":null,)"
            R"("subscriptionType":null,"message":null})");
  platform::runtime::JoinError panic{12, platform::runtime::JoinError::panicked, "bad \"pipe\""};
  EXPECT_EQ(claude_status_json(claude_check_failed_status(panic)),
            R"({"installed":false,"authenticated":false,"version":null,"authMethod":null,)"
            R"("subscriptionType":null,"message":"Claude Code check failed: task 12 panicked )"
            R"(with message \"bad \\\"pipe\\\"\""})");
  EXPECT_EQ(claude_check_failed_status({3, platform::runtime::JoinError::cancelled, std::nullopt}).message,
            "Claude Code check failed: task 3 was cancelled");
  EXPECT_EQ(claude_check_failed_status({4, platform::runtime::JoinError::panicked, std::nullopt}).message,
            "Claude Code check failed: task 4 panicked");
}

}  // namespace
}  // namespace vellumora::claude
