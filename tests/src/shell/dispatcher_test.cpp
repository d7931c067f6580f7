// The two Claude Code commands leave the dispatcher at once, as detached tasks that answer.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "tests/src/shell/shell_fixture.hpp"

namespace vellumora::testing {
namespace {

// Collects answers that arrive on the runtime's threads.
struct Answers {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::pair<bool, std::string>> got;

  platform::CommandReply reply() {
    return platform::CommandReply([this](bool ok, std::string json) {
      std::lock_guard guard(lock);
      got.emplace_back(ok, std::move(json));
      arrived.notify_all();
    });
  }
  // Waits for `count` answers; the bound only keeps a broken build from hanging.
  bool wait_for(std::size_t count) {
    std::unique_lock guard(lock);
    return arrived.wait_for(guard, std::chrono::seconds(60), [&] { return got.size() >= count; });
  }
};

class ClaudeDispatchTest : public ShellTest {
 protected:
  platform::CommandRequest request(std::string name, std::string_view args, platform::CommandReply reply) {
    platform::CommandRequest made;
    made.name = std::move(name);
    made.body = platform::Json::parse(args);
    made.webview = platform::WebviewHandle(platform::framework_state(app()).shared(), "main");
    made.reply = std::move(reply);
    return made;
  }
};

TEST_F(ClaudeDispatchTest, StatusAndGenerateAreTakenAndAnsweredByTheirTasks) {
  // No Claude Code here: the probe answers at once that it is not installed.
  ::setenv("VELLUMORA_CLAUDE_BIN", "/nonexistent/claude", 1);
  auto status = std::make_shared<Answers>();
  auto generate = std::make_shared<Answers>();
  EXPECT_TRUE(dispatch_command(request("claude_status", R"({})", status->reply())));
  EXPECT_TRUE(dispatch_command(request("claude_status", R"({"any":["thing"]})", status->reply())));
  // Two at once, each in a task of its own; neither can start a run without "request".
  EXPECT_TRUE(dispatch_command(request("claude_generate", R"({})", generate->reply())));
  EXPECT_TRUE(dispatch_command(request("claude_generate", R"({})", generate->reply())));

  ASSERT_TRUE(status->wait_for(2));
  EXPECT_TRUE(status->got[0].first);
  EXPECT_EQ(status->got[0], status->got[1]);  // arguments change nothing

  ASSERT_TRUE(generate->wait_for(2));
  for (const auto& [ok, json] : generate->got) {
    EXPECT_FALSE(ok);
    EXPECT_NE(json.find("invalid args `request` for command `claude_generate`"), std::string::npos) << json;
  }
}

}  // namespace
}  // namespace vellumora::testing
