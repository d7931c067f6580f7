// A child's output that cannot be read. Linked with read() wrapped: a read that brings in the
// marker below fails with EIO instead, so a chosen check or run loses its output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "claude_test_support.hpp"
#include "src/claude/generation.hpp"

extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size) {
  static constexpr std::string_view MARKER = "VLM-UNREADABLE";
  ssize_t got = __real_read(fd, buffer, size);
  if (got <= 0) return got;
  std::string_view bytes(static_cast<const char*>(buffer), static_cast<std::size_t>(got));
  if (bytes.find(MARKER) == std::string_view::npos) return got;
  errno = EIO;
  return -1;
}

namespace vellumora::claude {
namespace {

using namespace testing;

const std::string READ_ERROR = "cannot read the child's output: " + std::string(std::strerror(EIO));

using ClaudeReadFailureTest = ClaudeFixture;

TEST_F(ClaudeReadFailureTest, ACheckWhoseOutputIsLostEndsTheProbeJobAbnormally) {
  for (const char* check : {"FAKE_CLAUDE_VERSION_STDOUT", "FAKE_CLAUDE_AUTH_STDOUT"}) {
    SCOPED_TRACE(check);
    EnvSnapshot restore;
    set_env(check, "VLM-UNREADABLE");
    auto answer = call_status();
    ASSERT_TRUE(answer.ok);
    auto status = Json::parse(answer.json);
    EXPECT_EQ(status["installed"], false);
    EXPECT_EQ(status["version"], nullptr);
    const std::string message = status["message"];
    EXPECT_TRUE(message.starts_with("Claude Code check failed: task ")) << message;
    EXPECT_TRUE(message.ends_with(" panicked with message \"" + READ_ERROR + "\"")) << message;
  }
}

TEST_F(ClaudeReadFailureTest, ARunWhoseOutputIsLostDidNotComplete) {
  for (const char* stream : {"FAKE_CLAUDE_RUN_STDOUT", "FAKE_CLAUDE_RUN_STDERR"}) {
    SCOPED_TRACE(stream);
    EnvSnapshot restore;
    set_env(stream, "VLM-UNREADABLE");
    auto outcome = run_claude_generation({"s", "u", "opus", ""});
    EXPECT_EQ(outcome.kind, GenerationOutcome::Kind::failure);
    EXPECT_EQ(outcome.text, "Claude Code did not complete the Vellumora task.");
  }
  // Inside a generation call, a lost sign-in answer ends its job the same way.
  clear_dumps();
  set_env("FAKE_CLAUDE_AUTH_STDOUT", "VLM-UNREADABLE");
  auto answer = call_generate(request_args("s", "u"));
  ASSERT_FALSE(answer.ok);
  const std::string message = Json::parse(answer.json);
  EXPECT_TRUE(message.starts_with("Claude task could not start: task ")) << message;
  EXPECT_TRUE(message.ends_with(" panicked with message \"" + READ_ERROR + "\"")) << message;
  EXPECT_EQ(dumps("run").size(), 0u);
}

}  // namespace
}  // namespace vellumora::claude
