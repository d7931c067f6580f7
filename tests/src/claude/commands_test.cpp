#include "src/claude/commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "claude_test_support.hpp"

namespace vellumora::claude {
namespace {

using namespace testing;

const std::string PREFIX = "invalid args `request` for command `claude_generate`: ";

using ClaudeCommandsTest = ClaudeFixture;

TEST_F(ClaudeCommandsTest, StatusAlwaysAnswersTheOrderedObject) {
  EXPECT_EQ(call_status(),
            (Answer{true, R"j({"installed":true,"authenticated":true,"version":"2.1.0 (Claude Code)",)j"
                          R"j("authMethod":"claude.ai","subscriptionType":"max","message":null})j"}));
  set_env("VELLUMORA_CLAUDE_BIN", "/nonexistent/claude");
  EXPECT_EQ(call_status(),
            (Answer{true, R"({"installed":false,"authenticated":false,"version":null,"authMethod":null,)"
                          R"("subscriptionType":null,"message":"Claude Code is not installed on this Mac."})"}));
}

TEST_F(ClaudeCommandsTest, GenerateArgumentFailures) {
  const std::string valid_request = R"({"system":"s","user":"u","model":"opus","label":""})";
  struct Case {
    const char* name;
    platform::InvokeBody body;
    Answer answer;
  };
  const Case cases[] = {
      {"bytes payload", std::vector<std::uint8_t>{1, 2, 3},
       failure(PREFIX + "command claude_generate expected a value for key request but the IPC "
                         "call used a bytes payload")},
      {"no request", Json::object(), failure(PREFIX + "command claude_generate missing required key request")},
      {"arguments as an array", Json::array({Json::parse(valid_request)}),
       failure(PREFIX + "command claude_generate missing required key request")},
      {"request null", Json{{"request", nullptr}},
       failure(PREFIX + "invalid type: null, expected struct ClaudeGenerateRequest")},
      {"request without label", Json{{"request", {{"system", "s"}, {"user", "u"}, {"model", "opus"}}}},
       failure(PREFIX + "missing field `label`")},
      {"request of five texts", Json{{"request", {"s", "u", "opus", "", "x"}}},
       failure(PREFIX + "invalid length 5, expected fewer elements in array")},
      {"empty system prompt", request_args("", "u"), failure("Vellumora's Claude system prompt is invalid.")},
      {"model in capitals", request_args("s", "u", "Sonnet"),
       failure("Vellumora requested an unsupported Claude model.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call_generate(c.body), c.answer);
  }
  // None of them got as far as Claude Code.
  EXPECT_TRUE(dumps("version").empty());
  EXPECT_TRUE(dumps("run").empty());
}

TEST_F(ClaudeCommandsTest, GenerateAnswersTheResultOrTheRunsFailure) {
  EXPECT_EQ(call_generate(request_args("You write scenes.", "Scene \"one\"")), success("Scene \"one\""));
  auto array_form = Json{{"request", {"You write scenes.", "Scene two", "haiku", "label"}}, {"other", 1}};
  EXPECT_EQ(call_generate(array_form), success("Scene two"));

  set_env("FAKE_CLAUDE_RUN_EXIT", "1");
  set_env("FAKE_CLAUDE_RUN_STDERR", "Error: overloaded\n");
  EXPECT_EQ(call_generate(request_args("s", "u")),
            failure("Claude Code did not complete the Vellumora task: Error: overloaded"));

  set_env("FAKE_CLAUDE_AUTH_STDOUT", R"({"loggedIn":false})");
  EXPECT_EQ(call_generate(request_args("s", "u")),
            failure("Sign in to Claude Code with a Claude Pro or Max account before using "
                    "subscription access."));
}

TEST_F(ClaudeCommandsTest, ConcurrentCallsAllRunAtOnceAndGetTheirOwnAnswers) {
  // Each generation run waits until all of them have started: if calls were limited or
  // serialised, the fake would give up after its deadline and the answers would be failures.
  constexpr int CALLS = 16;
  const auto meeting = dir() / "rendezvous";
  fs::create_directories(meeting);
  set_env("FAKE_CLAUDE_RENDEZVOUS_DIR", meeting.string());
  set_env("FAKE_CLAUDE_RENDEZVOUS_COUNT", std::to_string(CALLS));

  std::vector<std::promise<Answer>> answers(CALLS);
  std::vector<std::future<Answer>> seen;
  for (int i = 0; i < CALLS; ++i) {
    seen.push_back(answers[i].get_future());
    platform::runtime::spawn_detached(
        claude_generate(request_args("s", "task " + std::to_string(i)), capture(answers[i])));
  }
  std::vector<std::promise<Answer>> statuses(4);
  std::vector<std::future<Answer>> status_seen;
  for (auto& status : statuses) {
    status_seen.push_back(status.get_future());
    platform::runtime::spawn_detached(claude_status(capture(status)));
  }
  for (int i = 0; i < CALLS; ++i) EXPECT_EQ(wait_for(seen[i]), success("task " + std::to_string(i)));
  for (auto& status : status_seen) EXPECT_TRUE(wait_for(status).ok);
  EXPECT_EQ(dumps("run").size(), static_cast<std::size_t>(CALLS));
  EXPECT_EQ(dumps("version").size(), static_cast<std::size_t>(CALLS + 4));
}

}  // namespace
}  // namespace vellumora::claude
