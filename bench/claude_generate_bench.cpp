// What the shell adds to one "claude_generate" beyond the three Claude Code children it
// starts: the whole call through the task runtime against three bare spawns of the same fake
// executable; a task text of the largest accepted size, which goes to standard input, against a
// short one; and a batch of concurrent calls against the same children started at once from
// plain threads, with the floor the machine's cores allow.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/json.hpp"
#include "platform/channel/command.hpp"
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

const ClaudeGenerateRequest REQUEST{"You write scenes.", "Write scene one.", "sonnet", "bench"};

// REQUEST, or with a task text of `user_bytes` bytes when that is not 0.
ClaudeGenerateRequest sized_request(std::size_t user_bytes) {
  ClaudeGenerateRequest request = REQUEST;
  if (user_bytes != 0) request.user = std::string(user_bytes, 'w');
  return request;
}

// Starts one call as the dispatcher does; `answered` hears its outcome.
void start_generate(std::promise<bool>& answered,
                    const ClaudeGenerateRequest& request = REQUEST) {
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
bool call_generate(const ClaudeGenerateRequest& request = REQUEST) {
  std::promise<bool> answered;
  auto seen = answered.get_future();
  start_generate(answered, request);
  return seen.get();
}

// The same three children, started directly, the task text passed the same way.
bool bare_spawns(const ClaudeGenerateRequest& request = REQUEST) {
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

// Plain threads that each make one bare call per round. Started once, so that a round pays for
// no thread starts, as a batch through the runtime's warm pool pays for none.
class BareCallers {
 public:
  explicit BareCallers(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
  }
  ~BareCallers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    start_.notify_all();
  }
  BareCallers(const BareCallers&) = delete;
  BareCallers& operator=(const BareCallers&) = delete;

  // True when every call of the round succeeded.
  bool round() {
    std::unique_lock lock(mutex_);
    ++round_;
    left_ = threads_.size();
    ok_ = true;
    start_.notify_all();
    done_.wait(lock, [&] { return left_ == 0; });
    return ok_;
  }

 private:
  void serve() {
    std::uint64_t served = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      start_.wait(lock, [&] { return stopping_ || round_ != served; });
      if (stopping_) return;
      served = round_;
      lock.unlock();
      const bool ok = bare_spawns();
      lock.lock();
      ok_ = ok_ && ok;
      if (--left_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable start_, done_;
  std::uint64_t round_ = 0;
  std::size_t left_ = 0;
  bool ok_ = true;
  bool stopping_ = false;
  std::vector<std::jthread> threads_;  // last: joined before the state above goes
};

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

// Latency of a batch of concurrent calls, alternating with the same children started at once
// from a plain thread per call (BareCallers). The floor is the batch a perfect scheduler would give: one
// bare call's time, measured in the same iteration, once per round of as many calls as there
// are hardware threads. Other load on the machine raises every figure; compare within one run.
void BM_ConcurrentGenerate(benchmark::State& state) {
  const auto calls = static_cast<std::size_t>(state.range(0));
  const double cores = std::max(1u, std::thread::hardware_concurrency());
  BareCallers callers(calls);
  Clock::duration shell{}, bare{}, one{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::vector<std::promise<bool>> answers(calls);
    std::vector<std::future<bool>> seen;
    for (auto& answer : answers) {
      seen.push_back(answer.get_future());
      start_generate(answer);
    }
    bool answered = true;
    for (auto& answer : seen) answered = answer.get() && answered;
    auto t1 = Clock::now();
    answered = callers.round() && answered;
    auto t2 = Clock::now();
    answered = bare_spawns() && answered;
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(answered);
    shell += t1 - t0;
    bare += t2 - t1;
    one += t3 - t2;
  }
  const auto n = static_cast<double>(state.iterations());
  const double floor = seconds(one) / n * std::ceil(static_cast<double>(calls) / cores);
  state.counters["call_s"] = seconds(shell) / n;
  state.counters["bare_s"] = seconds(bare) / n;
  state.counters["floor_s"] = floor;
  state.counters["ratio"] = seconds(shell) / seconds(bare);
  state.counters["to_floor"] = seconds(shell) / n / floor;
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
