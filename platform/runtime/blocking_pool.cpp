/*
 * Runs blocking jobs on a pool of detached threads. `submit_blocking` queues a job, then wakes an
 * idle pool thread or starts a new one. `blocking_loop` takes jobs from the front of the queue
 * until the pool stops or the thread has sat idle for `keep_alive`. `pool_mutex` guards the queue,
 * both thread counters and `pool_stopping`. Every job ends through `finish`: `run_job` does this
 * after the body runs, and `cancel` does it without running the body.
 */
#include <exception>
#include <system_error>
#include <thread>

#include "platform/runtime/core_state.hpp"

namespace platform::runtime::detail {
namespace {

// An escaping exception becomes a panicked JoinError; only a std::exception gives it a message.
void run_job(PoolJob job) {
  try {
    job.body();
  } catch (const std::exception& error) {
    job.state->error = JoinError{job.state->id, JoinError::panicked, std::string(error.what())};
  } catch (...) {
    job.state->error = JoinError{job.state->id, JoinError::panicked, std::nullopt};
  }
  // The job's closure goes before the waiter hears of the outcome.
  job.body = nullptr;
  finish(*job.state);
}

}  // namespace

void cancel(PoolJob job) {
  job.body = nullptr;
  job.state->error = JoinError{job.state->id, JoinError::cancelled, std::nullopt};
  finish(*job.state);
}

void submit_blocking(Core& core, std::shared_ptr<JobState> state, BlockingBody body) {
  std::unique_lock lock(core.pool_mutex);
  if (core.pool_stopping) {
    lock.unlock();
    cancel(PoolJob{std::move(state), std::move(body)});
    return;
  }
  core.jobs.push_back(PoolJob{std::move(state), std::move(body)});
  // Every queued job needs an idle thread of its own, or a new one.
  if (core.jobs.size() <= core.idle_threads) {
    lock.unlock();
    core.pool_signal.notify_one();
    return;
  }
  // At the limit the job stays queued until a busy thread comes back for it. The lock is released
  // as it goes out of scope.
  if (core.max_blocking_threads && core.pool_threads >= *core.max_blocking_threads) return;
  // The new thread is counted before it starts, so a concurrent submit sees it; it is uncounted if
  // the start fails.
  ++core.pool_threads;
  try {
    // The thread holds a shared reference, so the Core outlives a Runtime destroyed while the
    // thread is still working.
    std::thread([owner = core.shared_from_this()] {
      enter(owner);
      owner->blocking_loop();
    }).detach();
  } catch (const std::system_error&) {
    --core.pool_threads;
    // With a thread left, the job waits for it; with none, nothing would ever run it.
    if (core.pool_threads > 0) return;
    PoolJob orphan = std::move(core.jobs.back());
    core.jobs.pop_back();
    lock.unlock();
    cancel(std::move(orphan));
  }
}

void Core::blocking_loop() {
  std::unique_lock lock(pool_mutex);
  for (;;) {
    if (!jobs.empty()) {
      PoolJob job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      run_job(std::move(job));
      lock.lock();
      continue;
    }
    if (pool_stopping) break;
    ++idle_threads;
    // This returns false only when the predicate still fails after `keep_alive`; the thread then
    // exits. With a zero `keep_alive`, a thread exits as soon as the queue is empty.
    bool woken = pool_signal.wait_for(lock, keep_alive, [&] { return pool_stopping || !jobs.empty(); });
    --idle_threads;
    if (!woken) break;
  }
  --pool_threads;
}

void Core::stop_pool() {
  std::deque<PoolJob> queued;
  {
    std::lock_guard lock(pool_mutex);
    pool_stopping = true;
    queued.swap(jobs);
  }
  pool_signal.notify_all();
  // Cancelled outside the lock, because `finish` may post to a worker.
  for (auto& job : queued) cancel(std::move(job));
}

}  // namespace platform::runtime::detail
