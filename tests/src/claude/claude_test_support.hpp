#pragma once
// What the Claude bridge tests share: the fake Claude Code, a scratch directory, an
// environment that is put back after each test, and the two commands called as the dispatcher
// calls them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/json.hpp"
#include "platform/channel/command.hpp"
#include "platform/runtime/runtime.hpp"
#include "src/claude/commands.hpp"
#include "src/claude/status.hpp"

extern char** environ;

namespace vellumora::claude::testing {

namespace fs = std::filesystem;
using platform::Json;

inline constexpr auto DEADLINE = std::chrono::seconds(120);

inline std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The whole environment as it was, put back on destruction.
class EnvSnapshot {
 public:
  EnvSnapshot() {
    for (char** entry = environ; *entry != nullptr; ++entry) saved_.emplace_back(*entry);
  }
  ~EnvSnapshot() {
    ::clearenv();
    for (const auto& entry : saved_) {
      auto eq = entry.find('=');
      if (eq == std::string::npos) continue;
      ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  }

 private:
  std::vector<std::string> saved_;
};

inline void set_env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Answer {
  bool ok = false;
  std::string json;  // the answer as the channel carries it
};

inline platform::CommandReply capture(std::promise<Answer>& answer) {
  return platform::CommandReply([&answer](bool ok, std::string json) {
    answer.set_value(Answer{ok, std::move(json)});
  });
}

inline Answer wait_for(std::future<Answer>& answer) {
  if (answer.wait_for(DEADLINE) != std::future_status::ready) {
    ADD_FAILURE() << "no answer in time";
    return {};
  }
  return answer.get();
}

inline Answer call_status() {
  std::promise<Answer> answer;
  auto seen = answer.get_future();
  platform::runtime::spawn_detached(claude_status(capture(answer)));
  return wait_for(seen);
}

inline Answer call_generate(platform::InvokeBody body) {
  std::promise<Answer> answer;
  auto seen = answer.get_future();
  platform::runtime::spawn_detached(claude_generate(std::move(body), capture(answer)));
  return wait_for(seen);
}

inline Json request_args(std::string system, std::string user, std::string model = "sonnet",
                         std::string label = "scene 1") {
  return Json{{"request",
               {{"system", std::move(system)},
                {"user", std::move(user)},
                {"model", std::move(model)},
                {"label", std::move(label)}}}};
}

inline Answer failure(std::string message) { return {false, Json(std::move(message)).dump()}; }
inline Answer success(std::string text) { return {true, Json(std::move(text)).dump()}; }

inline void PrintTo(const Answer& answer, std::ostream* os) {
  *os << (answer.ok ? "ok " : "failed ") << answer.json;
}
inline bool operator==(const Answer& a, const Answer& b) { return a.ok == b.ok && a.json == b.json; }

// Each test gets the fake as Claude Code, a fresh scratch directory as TMPDIR, and no setting of
// the fake or provider variable left over from the machine.
class ClaudeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vlm-claude-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dumps_dir());
    fs::create_directories(tmp_dir());
    std::vector<std::string> stale;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string_view entry_text(*entry);
      auto name = entry_text.substr(0, entry_text.find('='));
      if (name.starts_with("FAKE_CLAUDE_")) stale.emplace_back(name);
    }
    for (const auto& name : stale) ::unsetenv(name.c_str());
    for (auto name : CLAUDE_SCRUBBED_ENV) ::unsetenv(std::string(name).c_str());
    set_env("VELLUMORA_CLAUDE_BIN", FAKE_CLAUDE_PATH);
    set_env("FAKE_CLAUDE_DUMP_DIR", dumps_dir().string());
    set_env("TMPDIR", tmp_dir().string());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  const fs::path& dir() const { return dir_; }
  fs::path dumps_dir() const { return dir_ / "dumps"; }
  fs::path tmp_dir() const { return dir_ / "tmp"; }

  // What the fake recorded for each call of one mode: "version", "auth" or "run".
  std::vector<Json> dumps(const std::string& mode) const {
    std::vector<Json> found;
    for (const auto& entry : fs::directory_iterator(dumps_dir())) {
      const auto name = entry.path().filename().string();
      if (!name.starts_with(mode + "-") || !name.ends_with(".json")) continue;
      std::ifstream in(entry.path());
      found.push_back(Json::parse(in));
    }
    return found;
  }
  void clear_dumps() const {
    for (const auto& entry : fs::directory_iterator(dumps_dir())) fs::remove(entry.path());
  }

 private:
  EnvSnapshot env_;
  fs::path dir_;
};

}  // namespace vellumora::claude::testing
