/*
 * Drives run_claude_generation against a fake Claude Code program, steering it through
 * FAKE_CLAUDE_* variables and reading back the records that dumps("version"), dumps("auth") and
 * dumps("run") return for each child started. A successful call leaves one record of each kind,
 * and a failed check leaves no run record. The tests pin the exact argument list, the outcome kind
 * and text for each sort of output or failure, and the environment, working directory and open
 * descriptors each child gets. They also check how a task text of any accepted size reaches the
 * child unchanged.
 */
#include "src/claude/generation.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "claude_test_support.hpp"
#include "src/claude/request.hpp"

namespace vellumora::claude {
namespace {

using namespace testing;
using Kind = GenerationOutcome::Kind;

// The default run of the fake returns the task text as its result, which is why the plain answer
// case expects "Write scene one." back.
const ClaudeGenerateRequest REQUEST{"You write scenes.", "Write scene one.", "sonnet", "scene 1"};
const std::string SIGN_IN =
    "Sign in to Claude Code with a Claude Pro or Max account before using subscription access.";
const std::string CANNOT_START = "Claude Code could not be started. Check the Mac app setup.";
// Failure texts are built from this prefix: a trimmed error line follows after ": ", and a run
// with nothing usable to say gets a bare ".".
const std::string INCOMPLETE = "Claude Code did not complete the Vellumora task";
const std::string UNREADABLE = "Claude Code returned an unreadable response.";
const std::string NO_RESULT = "Claude Code returned no story result.";

std::string repeat(std::string_view unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// The task text "-p --model x" comes after "--", so the child cannot read it as options; the
// quoted system prompt stays one argument, and the empty string after --tools is its own argument.
TEST(ClaudeGenerationArgumentsTest, FixedOptionsThenTheTaskTextAfterTheEndOfOptions) {
  const ClaudeGenerateRequest request{"sys \"quoted\" text", "-p --model x", "haiku", "label"};
  EXPECT_EQ(claude_generation_arguments(request),
            (std::vector<std::string>{"--print", "--safe-mode", "--no-chrome", "--tools", "",
                                      "--permission-mode", "dontAsk", "--no-session-persistence",
                                      "--output-format", "json", "--model", "haiku",
                                      "--system-prompt", "sys \"quoted\" text", "--",
                                      "-p --model x"}));
}

using ClaudeGenerationTest = ClaudeFixture;

// One row of the Outcomes table: the variables set for that case, the request sent, and the
// outcome kind and text expected.
struct RunCase {
  const char* name;
  std::vector<std::pair<const char*, std::string>> env;
  ClaudeGenerateRequest request;
  Kind kind;
  std::string text;
  bool ran;  // whether the generation run itself started
};

TEST_F(ClaudeGenerationTest, Outcomes) {
  // 600 two-byte characters are 1,200 bytes; the expected text keeps the first 1,000 bytes, that
  // is 500 whole characters, the same 500-character cap the ASCII case shows.
  const std::string two_byte_600 = repeat("\xC3\xA9", 600);
  // Results come back byte for byte, even empty or beside error members; a failed run ignores
  // standard output and uses its trimmed standard error, where "\xFF" and the cut "\xC3" each
  // become one replacement and the cut tail "\xE2\x82" another; output must be exactly one JSON
  // value holding a string result; failed checks or startup leave ran false.
  const RunCase cases[] = {
      {"answer", {}, REQUEST, Kind::answer, "Write scene one.", true},
      {"task text that looks like an option", {}, {"s", "--version-x", "opus", ""}, Kind::answer,
       "--version-x", true},
      {"result kept as it is", {{"FAKE_CLAUDE_RUN_STDOUT", "{\"result\":\"  padded \\n\"}"}},
       REQUEST, Kind::answer, "  padded \n", true},
      {"empty result", {{"FAKE_CLAUDE_RUN_STDOUT", R"({"result":""})"}}, REQUEST, Kind::answer, "", true},
      {"error members beside a result",
       {{"FAKE_CLAUDE_RUN_STDOUT", R"({"is_error":true,"subtype":"error_max_turns","result":"part"})"}},
       REQUEST, Kind::answer, "part", true},
      {"error output of a successful run ignored", {{"FAKE_CLAUDE_RUN_STDERR", "warning"}},
       REQUEST, Kind::answer, "Write scene one.", true},
      {"failed run with an error line",
       {{"FAKE_CLAUDE_RUN_EXIT", "1"}, {"FAKE_CLAUDE_RUN_STDERR", "  Error: rate limited\n"},
        {"FAKE_CLAUDE_RUN_STDOUT", R"({"result":"ignored"})"}},
       REQUEST, Kind::failure, INCOMPLETE + ": Error: rate limited", true},
      {"failed run, silent", {{"FAKE_CLAUDE_RUN_EXIT", "1"}}, REQUEST, Kind::failure,
       INCOMPLETE + ".", true},
      {"failed run, white space only",
       {{"FAKE_CLAUDE_RUN_EXIT", "2"}, {"FAKE_CLAUDE_RUN_STDERR", " \n\t\xE3\x80\x80"}}, REQUEST,
       Kind::failure, INCOMPLETE + ".", true},
      {"600 two-byte characters",
       {{"FAKE_CLAUDE_RUN_EXIT", "1"}, {"FAKE_CLAUDE_RUN_STDERR", two_byte_600}}, REQUEST,
       Kind::failure, INCOMPLETE + ": " + two_byte_600.substr(0, 1000), true},
      {"600 ASCII characters",
       {{"FAKE_CLAUDE_RUN_EXIT", "1"}, {"FAKE_CLAUDE_RUN_STDERR", "\n" + std::string(600, 'x')}},
       REQUEST, Kind::failure, INCOMPLETE + ": " + std::string(500, 'x'), true},
      {"invalid UTF-8",
       {{"FAKE_CLAUDE_RUN_EXIT", "1"}, {"FAKE_CLAUDE_RUN_STDERR", "bad \xFF\xC3 end\xE2\x82"}},
       REQUEST, Kind::failure, INCOMPLETE + ": bad \xEF\xBF\xBD\xEF\xBF\xBD end\xEF\xBF\xBD", true},
      {"killed by a signal",
       {{"FAKE_CLAUDE_RUN_SIGNAL", "9"}, {"FAKE_CLAUDE_RUN_STDERR", "stopped midway\n"}}, REQUEST,
       Kind::failure, INCOMPLETE + ": stopped midway", true},
      {"empty output", {{"FAKE_CLAUDE_RUN_STDOUT", ""}}, REQUEST, Kind::failure, UNREADABLE, true},
      {"text after the object", {{"FAKE_CLAUDE_RUN_STDOUT", R"({"result":"x"} more)"}}, REQUEST,
       Kind::failure, UNREADABLE, true},
      {"not JSON", {{"FAKE_CLAUDE_RUN_STDOUT", "Done!"}}, REQUEST, Kind::failure, UNREADABLE, true},
      {"result a number", {{"FAKE_CLAUDE_RUN_STDOUT", R"({"result":5})"}}, REQUEST, Kind::failure,
       NO_RESULT, true},
      {"result null", {{"FAKE_CLAUDE_RUN_STDOUT", R"({"result":null})"}}, REQUEST, Kind::failure,
       NO_RESULT, true},
      {"no result", {{"FAKE_CLAUDE_RUN_STDOUT", R"({"text":"x"})"}}, REQUEST, Kind::failure,
       NO_RESULT, true},
      {"an array", {{"FAKE_CLAUDE_RUN_STDOUT", R"(["result","x"])"}}, REQUEST, Kind::failure,
       NO_RESULT, true},
      {"not signed in", {{"FAKE_CLAUDE_AUTH_STDOUT", R"({"loggedIn":false})"}}, REQUEST,
       Kind::failure, SIGN_IN, false},
      {"console account",
       {{"FAKE_CLAUDE_AUTH_STDOUT", R"({"loggedIn":true,"authMethod":"console","subscriptionType":"max"})"}},
       REQUEST, Kind::failure, SIGN_IN, false},
      {"not installed", {{"VELLUMORA_CLAUDE_BIN", "/nonexistent/claude"}}, REQUEST, Kind::failure,
       SIGN_IN, false},
      {"TMPDIR missing", {{"TMPDIR", "/nonexistent/tmp"}}, REQUEST, Kind::failure, CANNOT_START, false},
      {"TMPDIR empty", {{"TMPDIR", ""}}, REQUEST, Kind::failure, CANNOT_START, false},
      {"NUL in the system prompt", {}, {std::string("a\0b", 3), "u", "opus", ""}, Kind::failure,
       CANNOT_START, false},
      {"NUL in the task text", {}, {"s", std::string("\0", 1), "opus", ""}, Kind::failure,
       CANNOT_START, false},
  };
  // Each pass snapshots the environment and clears earlier records before setting its own
  // variables, so the run-record count reflects this case alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvSnapshot restore;
    clear_dumps();
    for (const auto& [name, value] : c.env) set_env(name, value);
    auto outcome = run_claude_generation(c.request);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.text, c.text);
    // A run record exists only when both checks passed and the child was started; sign-in, install
    // and startup failures must leave none.
    EXPECT_EQ(dumps("run").size(), c.ran ? 1u : 0u);
  }
}

// A missing TMPDIR is reported only after both checks have run: one version record, one auth
// record and no run record.
TEST_F(ClaudeGenerationTest, CannotStartOnlyAfterBothChecks) {
  set_env("TMPDIR", "/nonexistent/tmp");
  EXPECT_EQ(run_claude_generation(REQUEST).text, CANNOT_START);
  EXPECT_EQ(dumps("version").size(), 1u);
  EXPECT_EQ(dumps("auth").size(), 1u);
  EXPECT_EQ(dumps("run").size(), 0u);
}

TEST_F(ClaudeGenerationTest, RunsInTheTemporaryDirectoryWithoutProviderVariables) {
  // Every scrubbed variable is given a value, so its absence from the run's environment shows it
  // was removed, while VLM_CLAUDE_KEPT shows that other variables pass through.
  for (auto name : CLAUDE_SCRUBBED_ENV) set_env(std::string(name).c_str(), "provider-value");
  set_env("VLM_CLAUDE_KEPT", "kept");
  const ClaudeGenerateRequest request{"Be terse.\nReally.", "-- two\n lines", "opus", ""};
  ASSERT_EQ(run_claude_generation(request).kind, Kind::answer);
  auto runs = dumps("run");
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = runs[0];
  Json argv = Json::array({FAKE_CLAUDE_PATH});
  for (const auto& arg : claude_generation_arguments(request)) argv.push_back(arg);
  EXPECT_EQ(run["argv"], argv);
  // 16 arguments plus the program path; the two-line task text starting with "--" still goes as
  // the last argument.
  EXPECT_EQ(run["argv"].size(), 17u);
  // The run's working directory is the canonical TMPDIR path, not the test's own directory.
  EXPECT_EQ(run["cwd"], fs::canonical(tmp_dir()).string());
  for (auto name : CLAUDE_SCRUBBED_ENV) EXPECT_FALSE(run["env"].contains(std::string(name))) << name;
  EXPECT_EQ(run["env"]["VLM_CLAUDE_KEPT"], "kept");
  // The version check still saw them.
  EXPECT_EQ(dumps("version")[0]["env"]["ANTHROPIC_API_KEY"], "provider-value");
}

// The three descriptors are opened without close-on-exec, and each of the three children must
// still see only descriptors 0, 1 and 2.
TEST_F(ClaudeGenerationTest, EveryChildHoldsOnlyItsStandardStreams) {
  // As a library would leave them: open across exec, one of them above the pipes' numbers.
  const int leaked_file = ::open("/dev/null", O_RDONLY);
  const int leaked_memory = ::memfd_create("leaked", 0);
  const int leaked_high = ::fcntl(leaked_file, F_DUPFD, 200);
  ASSERT_GE(leaked_file, 0);
  ASSERT_GE(leaked_memory, 0);
  ASSERT_GE(leaked_high, 0);
  EXPECT_EQ(run_claude_generation(REQUEST).kind, Kind::answer);
  for (int fd : {leaked_file, leaked_memory, leaked_high}) ::close(fd);
  for (const char* mode : {"version", "auth", "run"}) {
    auto seen = dumps(mode);
    ASSERT_EQ(seen.size(), 1u) << mode;
    std::vector<std::string> numbers;
    for (const auto& [fd, target] : seen[0]["fds"].items()) numbers.push_back(fd);
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1", "2"})) << mode << ": " << seen[0]["fds"];
  }
}

// A 20,000,000-byte result comes back whole; on failure, 20,000,000 bytes of standard error still
// give only the first 500 characters, all of them 'e'.
TEST_F(ClaudeGenerationTest, LargeOutputsHaveNoLimit) {
  const std::string big(20'000'000, 'a');
  write_file(dir() / "out.json", "{\"result\":\"" + big + "\"}\n");
  write_file(dir() / "err.txt", std::string(10'000'000, 'e') + std::string(10'000'000, 'f'));
  set_env("FAKE_CLAUDE_RUN_STDOUT_FILE", (dir() / "out.json").string());
  set_env("FAKE_CLAUDE_RUN_STDERR_FILE", (dir() / "err.txt").string());
  auto answered = run_claude_generation(REQUEST);
  EXPECT_EQ(answered.kind, Kind::answer);
  EXPECT_EQ(answered.text.size(), big.size());
  EXPECT_EQ(answered.text, big);

  set_env("FAKE_CLAUDE_RUN_EXIT", "1");
  auto failed = run_claude_generation(REQUEST);
  EXPECT_EQ(failed.text, INCOMPLETE + ": " + std::string(500, 'e'));
  EXPECT_TRUE(fs::is_empty(tmp_dir()));  // where the output waited for the outcome
}

// The NUL byte after the object counts as trailing text, so the output is unreadable rather than a
// result of "x".
TEST_F(ClaudeGenerationTest, ResultFollowedByANulIsUnreadable) {
  using namespace std::string_literals;
  write_file(dir() / "out.json", R"({"result":"x"})"s + '\0' + "garbage");
  set_env("FAKE_CLAUDE_RUN_STDOUT_FILE", (dir() / "out.json").string());
  EXPECT_EQ(run_claude_generation(REQUEST).text, UNREADABLE);
}

// Starts with "-", holds line breaks, multi-byte characters and white space at both ends.
std::string task_text(std::size_t size) {
  // Builds exactly size bytes when size is at least 10: an 8-byte prefix, 4-byte units, single
  // letters up to size - 2, then the 2-byte tail. For 131,071: 32,765 units reach 131,068, one
  // letter 131,069, and the tail 131,071.
  std::string text = " -p \xE2\x82\xAC\n";
  while (text.size() + 4 <= size - 2) text += "\xC3\xA9 \n";
  while (text.size() < size - 2) text += "a";
  return text + "\n\t";
}

// Tries the largest text that fits one argument, one byte more, and the largest text validation
// accepts; each must validate and come back unchanged as the answer.
TEST_F(ClaudeGenerationTest, EveryAcceptedTaskTextReachesClaudeCodeExactly) {
  struct Case {
    std::size_t size;
    bool as_argument;
  };
  // Linux takes one argument of at most 131,071 bytes; a longer text goes to standard input.
  for (const Case c : {Case{131'071, true}, Case{131'072, false}, Case{CLAUDE_USER_MAX_BYTES, false}}) {
    SCOPED_TRACE(c.size);
    clear_dumps();
    ClaudeGenerateRequest request = REQUEST;
    request.user = task_text(c.size);
    ASSERT_EQ(request.user.size(), c.size);
    ASSERT_EQ(validate_claude_generate_request(request), std::nullopt);
    auto outcome = run_claude_generation(request);
    EXPECT_EQ(outcome.kind, Kind::answer);
    EXPECT_TRUE(outcome.text == request.user) << "the text changed on the way";
    auto runs = dumps("run");
    ASSERT_EQ(runs.size(), 1u);
    const auto& argv = runs[0]["argv"];
    // Passed as an argument there are 17 entries ending with "--" and the text; passed on standard
    // input there are 16 entries ending with "--", and the text is in the record's stdin.
    EXPECT_EQ(argv.size(), c.as_argument ? 17u : 16u);
    EXPECT_EQ(argv[argv.size() - (c.as_argument ? 2 : 1)], "--");
    if (c.as_argument) {
      EXPECT_TRUE(argv.back() == request.user);
      EXPECT_FALSE(runs[0].contains("stdin"));
    } else {
      EXPECT_TRUE(runs[0]["stdin"] == request.user);
    }
  }
}

// With the working directory moved to dir()/work, each case leaves the program reachable only by a
// relative path. The real fake goes at that path here, and a decoy at the same path under TMPDIR;
// because the run executes in TMPDIR, reusing the relative path would start the decoy. Every child
// must show the absolute path under here as argv[0].
TEST_F(ClaudeGenerationTest, TheRunStartsTheCheckedFileNotOneInItsOwnDirectory) {
  const auto work = dir() / "work";
  fs::create_directories(work);
  const auto previous = fs::current_path();
  fs::current_path(work);
  const auto here = fs::current_path();
  // A decoy at each place a relative path would name once the run is in TMPDIR.
  const auto decoy_ran = dir() / "decoy-ran";
  auto plant = [&](const fs::path& relative) {
    for (const auto& base : {here, tmp_dir()}) fs::create_directories((base / relative).parent_path());
    fs::copy_file(FAKE_CLAUDE_PATH, here / relative, fs::copy_options::overwrite_existing);
    write_file(tmp_dir() / relative, "#!/bin/sh\ntouch '" + decoy_ran.string() +
                                         "'\necho '{\"result\":\"decoy\"}'\n");
    fs::permissions(tmp_dir() / relative, fs::perms::owner_all);
  };
  // The PATH cases put their relative or empty entry in front of this value, so that entry is
  // searched first.
  const char* old_path = std::getenv("PATH");
  const std::string system_path = old_path ? old_path : "/usr/bin:/bin";
  struct Case {
    const char* name;
    std::optional<std::string> bin, home, path;
    fs::path relative;
  };
  // The four cases: a relative named binary, an empty HOME that makes .local/bin/claude relative,
  // a relative PATH entry, and an empty PATH entry, which names the working directory.
  const Case cases[] = {
      {"relative VELLUMORA_CLAUDE_BIN", "rel/claude", std::nullopt, std::nullopt, "rel/claude"},
      {"empty HOME", std::nullopt, "", std::nullopt, ".local/bin/claude"},
      {"relative PATH entry", "claude", std::nullopt, "rel:" + system_path, "rel/claude"},
      {"empty PATH entry", "claude", std::nullopt, ":" + system_path, "claude"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvSnapshot restore;
    clear_dumps();
    // Without a named binary, a system-wide install would be chosen before the HOME candidate, so
    // the case is skipped.
    if (!c.bin && fs::exists("/opt/homebrew/bin/claude")) continue;
    if (!c.bin && fs::exists("/usr/local/bin/claude")) continue;
    plant(c.relative);
    c.bin ? set_env("VELLUMORA_CLAUDE_BIN", *c.bin) : (void)::unsetenv("VELLUMORA_CLAUDE_BIN");
    if (c.home) set_env("HOME", *c.home);
    if (c.path) set_env("PATH", *c.path);
    auto outcome = run_claude_generation(REQUEST);
    EXPECT_EQ(outcome.text, REQUEST.user);
    EXPECT_FALSE(fs::exists(decoy_ran));
    const Json program = (here / c.relative).string();
    for (const auto* mode : {"version", "auth", "run"}) {
      auto seen = dumps(mode);
      ASSERT_EQ(seen.size(), 1u) << mode;
      EXPECT_EQ(seen[0]["argv"][0], program) << mode;
    }
    EXPECT_EQ(dumps("run")[0]["cwd"], fs::canonical(tmp_dir()).string());
    // Removes the first component of the relative path from both places, so the next case plants
    // into an empty spot.
    fs::remove_all(here / c.relative.begin()->string());
    fs::remove_all(tmp_dir() / c.relative.begin()->string());
  }
  fs::current_path(previous);
}

// A join failure becomes a text with the task number, the way the task ended and, for a panic with
// a message, that message in quotes.
TEST(ClaudeGenerationJoinTest, JoinFailureTexts) {
  using platform::runtime::JoinError;
  EXPECT_EQ(claude_task_join_failure({5, JoinError::cancelled, std::nullopt}),
            "Claude task could not start: task 5 was cancelled");
  EXPECT_EQ(claude_task_join_failure({6, JoinError::panicked, std::nullopt}),
            "Claude task could not start: task 6 panicked");
  EXPECT_EQ(claude_task_join_failure({7, JoinError::panicked, "std::bad_alloc"}),
            "Claude task could not start: task 7 panicked with message \"std::bad_alloc\"");
}

}  // namespace
}  // namespace vellumora::claude
