// What the shell adds to one "claude_generate" beyond the three Claude Code children it
// starts: the whole call through the task runtime against three bare spawns of the same fake
// executable, and many concurrent calls against one; a task text of the largest accepted size,
// which goes to standard input, against a short one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/core/json.hpp"
#include "platform/ipc/command.hpp"
#include "platform/paths/temp_directory.hpp"
#include "platform/process/run.hpp"
#include "platform/runtime/runtime.hpp"
#include "src/claude/commands.hpp"
#include "src/claude/generation.hpp"
#include "src/claude/request.hpp"
#include "src/claude/status.hpp"

namespace {

using vellumora::claude::ClaudeGenerateRequest;
using Clock = std::chrono::steady_clock;

const ClaudeGenerateRequest kRequest{"You write scenes.", "Write scene one.", "sonnet", "bench"};

// kRequest, or with a task text of `user_bytes` bytes when that is not 0.
ClaudeGenerateRequest sized_request(std::size_t user_bytes) {
  ClaudeGenerateRequest request = kRequest;
  if (user_bytes != 0) request.user = std::string(user_bytes, 'w');
  return request;
}

// Starts one call as the dispatcher does; `answered` hears its outcome.
void start_generate(std::promise<bool>& answered,
                    const ClaudeGenerateRequest& request = kRequest) {
  platform::Json args = {{"request",
                          {{"system", request.system},
                           {"user", request.user},
                           {"model", request.model},
                           {"label", request.label}}}};
  platform::runtime::spawn_detached(vellumora::claude::claude_generate(
      std::move(args),
      platform::CommandReply([&answered](bool ok, std::string) { answered.set_value(ok); })));
}

// One call; waits for its answer.
bool call_generate(const ClaudeGenerateRequest& request = kRequest) {
  std::promise<bool> answered;
  auto seen = answered.get_future();
  start_generate(answered, request);
  return seen.get();
}

// The same three children, started directly, the task text passed the same way.
bool bare_spawns(const ClaudeGenerateRequest& request) {
  const std::string program = FAKE_CLAUDE_PATH;
  auto version = platform::process::run({program, {"--version"}, {}, std::nullopt, std::nullopt});
  auto sign_in = platform::process::run({program, {"auth", "status"},
                                         vellumora::claude::claude_scrubbed_env(), std::nullopt,
                                         std::nullopt});
  auto call = vellumora::claude::claude_generation_call(request);
  auto generation = platform::process::run(
      {program, std::move(call.args), vellumora::claude::claude_scrubbed_env(),
       platform::paths::system_temp_directory(), std::move(call.input)});
  return version && sign_in && generation && generation->exit.success();
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Argument: the task text's size in bytes, 0 for the short one.
void BM_GenerateAgainstBareSpawns(benchmark::State& state) {
  const auto request = sized_request(static_cast<std::size_t>(state.range(0)));
  Clock::duration shell{}, bare{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool called = call_generate(request);
    auto t1 = Clock::now();
    bool spawned = bare_spawns(request);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(called && spawned);
    shell += t1 - t0;
    bare += t2 - t1;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["call_s"] = seconds(shell) / n;
  state.counters["bare_s"] = seconds(bare) / n;
  state.counters["ratio"] = seconds(shell) / seconds(bare);
}
BENCHMARK(BM_GenerateAgainstBareSpawns)
    ->Arg(0)
    ->Arg(static_cast<std::int64_t>(vellumora::claude::CLAUDE_USER_MAX_BYTES))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Latency of a batch of concurrent calls; compare the 64-call batch with the one-call one.
void BM_ConcurrentGenerate(benchmark::State& state) {
  const auto calls = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::vector<std::promise<bool>> answers(calls);
    std::vector<std::future<bool>> seen;
    for (auto& answer : answers) {
      seen.push_back(answer.get_future());
      start_generate(answer);
    }
    for (auto& answer : seen) benchmark::DoNotOptimize(answer.get());
  }
}
BENCHMARK(BM_ConcurrentGenerate)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const auto scratch = std::filesystem::temp_directory_path() / "vlm-claude-bench";
  std::filesystem::create_directories(scratch);
  ::setenv("VELLUMORA_CLAUDE_BIN", FAKE_CLAUDE_PATH, 1);
  ::setenv("TMPDIR", scratch.c_str(), 1);
  ::unsetenv("FAKE_CLAUDE_DUMP_DIR");
  if (!call_generate() || !call_generate(sized_request(vellumora::claude::CLAUDE_USER_MAX_BYTES))) {
    std::fprintf(stderr, "the fake Claude Code did not answer\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
