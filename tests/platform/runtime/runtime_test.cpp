/*
 * Runs the coroutine runtime end to end: Task values and exceptions come back through block_on,
 * blocking jobs go to a thread pool through spawn_blocking and are awaited as JoinHandles, and a
 * failed job surfaces as a JoinError with an id, a kind and an optional message. Rendezvous and
 * Gate are small mutex and condition-variable helpers that let a test wait on pool threads with
 * DEADLINE as the bound, so a broken runtime fails instead of hanging. Each test builds its own
 * runtime through make_runtime, and results leave spawned tasks through std::promise. The shutdown
 * test expects that destroying a Runtime cancels its queued jobs and destroys its suspended tasks.
 */
#include "platform/runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace platform::runtime {
namespace {

using namespace std::chrono_literals;

// Generous enough never to fire on a loaded machine; a fault fails the test instead of hanging.
constexpr auto DEADLINE = 60s;

// Counts arrivals; wait() holds until `expected` have arrived or the deadline passes.
class Rendezvous {
 public:
  explicit Rendezvous(int expected) : expected_(expected) {}
  // The count is raised and the others are woken before this caller waits, so the last arrival
  // releases every waiter. The result is false only if DEADLINE passed before `expected` callers
  // arrived, which the pool test counts as a job that did not overlap the others.
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    return changed_.wait_for(lock, DEADLINE, [&] { return arrived_ >= expected_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  int expected_;
};

// One-way latch: after open() sets the flag, any wait() returns true at once, and a wait() that
// reaches DEADLINE first returns false.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    // The predicate form also covers an open() that came before wait() and any spurious wakeup.
    return changed_.wait_for(lock, DEADLINE, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Zero workers and an empty blocking limit are passed through unchanged; the first test expects
// worker_count() of at least 2 for workers = 0.
std::unique_ptr<Runtime> make_runtime(unsigned workers = 0,
                                      std::optional<std::size_t> max_blocking = std::nullopt) {
  RuntimeOptions options;
  options.worker_threads = workers;
  options.max_blocking_threads = max_blocking;
  auto runtime = Runtime::create(options);
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
  EXPECT_TRUE(runtime.has_value());
  return std::move(*runtime);
}

Task<int> add(int a, int b) { co_return a + b; }
// For a = 5: add(5, 5) gives 10, then add(10, 5) gives 15, the value the first test expects.
Task<int> add_twice(int a) {
  int first = co_await add(a, a);
  int second = co_await add(first, a);
  co_return second;
}
// The throw comes after a completed co_await, so the exception has to travel out of a resumed
// frame to reach block_on.
Task<int> throws_inside() {
  co_await add(1, 1);
  throw std::runtime_error("inner failure");
}

TEST(RuntimeTest, TasksYieldTheirValuesAndExceptions) {
  auto runtime = make_runtime();
  EXPECT_EQ(runtime->block_on(add_twice(5)), 15);
  EXPECT_THROW(runtime->block_on(throws_inside()), std::runtime_error);
  EXPECT_GE(runtime->worker_count(), 2u);
}

// Calls the free spawn_blocking from inside a task, so it is meant to run under a runtime, here
// through block_on; a failed job arrives as the JoinError half of the expected.
Task<std::expected<std::string, JoinError>> await_job(std::function<std::string()> job) {
  auto handle = spawn_blocking(std::move(job));
  auto result = co_await handle;
  co_return result;
}

TEST(RuntimeTest, BlockingJobValueComesBack) {
  auto runtime = make_runtime();
  auto result = runtime->block_on(await_job([] { return std::string("from the pool"); }));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "from the pool");
}

// Two workers but 64 jobs, each held in the Rendezvous until all 64 have arrived. The test passes
// only if the pool runs all 64 at once; a smaller pool would leave jobs timing out at DEADLINE,
// and met would stay below 64.
TEST(RuntimeTest, ManyBlockingJobsRunAtTheSameTime) {
  constexpr int JOBS = 64;
  auto runtime = make_runtime(2);
  Rendezvous all(JOBS);
  std::vector<std::future<std::expected<std::string, JoinError>>> answers;
  std::atomic<int> met{0};
  for (int i = 0; i < JOBS; ++i) {
    std::promise<std::expected<std::string, JoinError>> answer;
    answers.push_back(answer.get_future());
    // Everything reaches the coroutine as parameters, not captures: the lambda object is a
    // temporary gone once spawn returns, while parameters are stored in the coroutine frame that
    // outlives it.
    runtime->spawn([](Runtime& rt, Rendezvous& meet, std::atomic<int>& count, int n,
                      std::promise<std::expected<std::string, JoinError>> out) -> Task<void> {
      auto handle = rt.spawn_blocking([&meet, &count, n] {
        if (meet.arrive_and_wait()) ++count;
        return std::to_string(n);
      });
      auto result = co_await handle;
      out.set_value(std::move(result));
    }(*runtime, all, met, i, std::move(answer)));
  }
  for (int i = 0; i < JOBS; ++i) {
    // Checked before get() so that a stuck job fails the test instead of blocking it.
    ASSERT_EQ(answers[i].wait_for(DEADLINE), std::future_status::ready);
    auto result = answers[i].get();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::to_string(i));
  }
  // Every job saw all the others arrive while it was still running.
  EXPECT_EQ(met.load(), JOBS);
}

TEST(RuntimeTest, ThrowingJobsPanic) {
  auto runtime = make_runtime();
  auto with_message = runtime->block_on(await_job([]() -> std::string {
    throw std::runtime_error("disk \"full\"\n\\ done");
  }));
  ASSERT_FALSE(with_message.has_value());
  const JoinError& error = with_message.error();
  EXPECT_EQ(error.kind, JoinError::panicked);
  EXPECT_EQ(error.message, "disk \"full\"\n\\ done");
  EXPECT_EQ(error.describe(), "task " + std::to_string(error.id) +
                                  " panicked with message \"disk \\\"full\\\"\\n\\\\ done\"");

  // A thrown int is not a std::exception, so no message is kept and describe() leaves out the
  // "with message" part.
  auto without_message = runtime->block_on(await_job([]() -> std::string { throw 42; }));
  ASSERT_FALSE(without_message.has_value());
  EXPECT_EQ(without_message.error().message, std::nullopt);
  EXPECT_EQ(without_message.error().describe(),
            "task " + std::to_string(without_message.error().id) + " panicked");
  // The later job got a larger id than the first.
  EXPECT_GT(without_message.error().id, error.id);
}

TEST(RuntimeTest, JoinErrorDescriptions) {
  EXPECT_EQ((JoinError{7, JoinError::cancelled, std::nullopt}).describe(), "task 7 was cancelled");
  EXPECT_EQ((JoinError{8, JoinError::panicked, std::nullopt}).describe(), "task 8 panicked");
  // The tab is escaped as \t, while the non-ASCII é passes through as it is.
  EXPECT_EQ((JoinError{9, JoinError::panicked, "tab\there é"}).describe(),
            "task 9 panicked with message \"tab\\there é\"");
}

TEST(RuntimeTest, WorkerStaysFreeWhileAJobBlocks) {
  // A single worker, so the second task can run only if the first does not hold the worker while
  // its job blocks.
  auto runtime = make_runtime(1);
  Gate gate;
  std::promise<bool> first_done;
  auto first = first_done.get_future();
  runtime->spawn([](Gate& g, std::promise<bool> out) -> Task<void> {
    // The job blocks a pool thread on the gate, not the worker that awaits it.
    auto handle = spawn_blocking([&g] { return g.wait(); });
    auto opened = co_await handle;
    out.set_value(opened.value_or(false));
  }(gate, std::move(first_done)));
  // The only worker must run this second task while the first one waits for its job.
  EXPECT_EQ(runtime->block_on(add(2, 3)), 5);
  // A zero wait only polls: the first task must still be pending while the gate is closed.
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout);
  gate.open();
  ASSERT_EQ(first.wait_for(DEADLINE), std::future_status::ready);
  EXPECT_TRUE(first.get());
}

// Owns a flag that records whether it was dropped.
struct DropProbe {
  std::shared_ptr<std::atomic<bool>> dropped;
  // Moving a shared_ptr empties the source, so a moved-from probe sets nothing when destroyed;
  // only the copy in the coroutine frame marks the flag.
  DropProbe(DropProbe&& other) noexcept = default;
  explicit DropProbe(std::shared_ptr<std::atomic<bool>> flag) : dropped(std::move(flag)) {}
  ~DropProbe() {
    if (dropped) *dropped = true;
  }
};

TEST(RuntimeTest, ShutdownCancelsQueuedJobsDropsWaitingTasksAndLetsRunningJobsFinish) {
  // One worker and at most one blocking thread, so a second blocking job has to queue behind the
  // first.
  auto doomed = make_runtime(1, 1);
  auto survivor = make_runtime();
  Gate started;
  Gate release;
  std::atomic<bool> running_finished{false};

  // Occupies the only pool thread, so the next jobs stay queued.
  auto running = doomed->spawn_blocking([&] {
    started.open();
    release.wait();
    running_finished = true;
  });
  // Waits until the first job is really running, so the jobs spawned next cannot take the pool
  // thread before it.
  ASSERT_TRUE(started.wait());

  // A task of the doomed runtime waits for the running job; shutdown must drop it unanswered.
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> answered{false};
  // This task keeps the probe in its frame and suspends on a job queued behind the running one.
  doomed->spawn([](Runtime& rt, DropProbe probe, std::atomic<bool>& said) -> Task<void> {
    auto handle = rt.spawn_blocking([] { return 1; });
    auto result = co_await handle;
    said = true;
    (void)probe;
    (void)result;
  }(*doomed, DropProbe(dropped), answered));

  // A job that never gets to run, awaited from a runtime that survives.
  auto queued = doomed->spawn_blocking([] { return 2; });
  // Read before the handle is moved into the survivor's task.
  const auto queued_id = queued.id();
  std::promise<std::expected<int, JoinError>> outcome;
  auto seen = outcome.get_future();
  survivor->spawn([](JoinHandle<int> job, std::promise<std::expected<int, JoinError>> out)
                      -> Task<void> {
    auto result = co_await job;
    out.set_value(std::move(result));
  }(std::move(queued), std::move(outcome)));

  // Destroying the runtime returns while the running job still waits on release; the test expects
  // the waiting task's frame to be destroyed (probe dropped) without ever resuming it.
  doomed.reset();
  EXPECT_TRUE(dropped->load());
  EXPECT_FALSE(answered.load());

  // The survivor's task is resumed with the cancelled job's error, on a runtime that still exists.
  ASSERT_EQ(seen.wait_for(DEADLINE), std::future_status::ready);
  auto result = seen.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, JoinError::cancelled);
  EXPECT_EQ(result.error().describe(), "task " + std::to_string(queued_id) + " was cancelled");

  // Shutdown did not wait for the running job: it is still blocked on release.
  EXPECT_FALSE(running_finished.load());
  release.open();
  // Polls up to 6000 × 10 ms, the same 60 s as DEADLINE, for the job that outlives its runtime.
  for (int i = 0; i < 6000 && !running_finished; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(running_finished.load());
  (void)running;
}

TEST(RuntimeTest, SpawnDetachedRunsOnTheCallersRuntime) {
  // With one worker, a task spawned from a task of this runtime runs on that same thread.
  auto runtime = make_runtime(1);
  std::promise<bool> same_thread;
  auto seen = same_thread.get_future();
  // The parent's thread id is read on the thread running the outer task and passed in as a
  // parameter, so the inner task compares against that thread.
  runtime->block_on([](std::promise<bool> out) -> Task<void> {
    spawn_detached([](std::promise<bool> inner, std::thread::id parent) -> Task<void> {
      inner.set_value(std::this_thread::get_id() == parent);
      co_return;
    }(std::move(out), std::this_thread::get_id()));
    co_return;
  }(std::move(same_thread)));
  // spawn_detached does not wait, so the result comes only through the future.
  ASSERT_EQ(seen.wait_for(DEADLINE), std::future_status::ready);
  EXPECT_TRUE(seen.get());
}

TEST(RuntimeTest, GlobalRuntimeRunsTasksFromAnyThread) {
  std::vector<std::thread> callers;
  std::atomic<int> sum{0};
  for (int i = 1; i <= 4; ++i) {
    // Four threads call global_runtime() at the same time; each adds i + 0, so the sum is 1 + 2 +
    // 3 + 4 = 10.
    callers.emplace_back([&sum, i] { sum += global_runtime().block_on(add(i, 0)); });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(sum.load(), 10);
}

}  // namespace
}  // namespace platform::runtime
