#pragma once
// The state one Runtime shares with its threads and with the jobs it started. Pool threads
// hold it too, so it outlives the Runtime while a job still runs.
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/runtime/runtime.hpp"

namespace platform::runtime::detail {

struct PoolJob {
  std::shared_ptr<JobState> state;
  BlockingBody body;
};

struct Core : std::enable_shared_from_this<Core> {
  // Workers: coroutines ready to resume, and the root frames of every unfinished task.
  std::mutex mutex;
  std::condition_variable ready_signal;
  std::deque<std::coroutine_handle<>> ready;
  std::unordered_set<void*> roots;
  bool stopping = false;

  // Blocking pool.
  std::mutex pool_mutex;
  std::condition_variable pool_signal;
  std::deque<PoolJob> jobs;
  std::size_t pool_threads = 0;
  std::size_t idle_threads = 0;
  bool pool_stopping = false;
  std::optional<std::size_t> max_blocking_threads;
  std::chrono::milliseconds keep_alive{0};

  // Queues a coroutine for a worker; dropped once the runtime is stopping.
  void post(std::coroutine_handle<> handle);
  void forget_root(void* frame);
  void work();

  void blocking_loop();
  // Cancels every queued job and lets idle pool threads go.
  void stop_pool();
};

// Marks the calling thread as one of `core`'s threads.
void enter(std::shared_ptr<Core> core);

void finish(JobState& state);
void cancel(PoolJob job);

}  // namespace platform::runtime::detail
