#pragma once
// The asynchronous task runtime: a few worker threads that run Tasks and never block, and a
// pool for blocking jobs that starts a thread whenever every one it has is busy, so concurrent
// jobs are neither limited nor serialised. Idle pool threads linger a while, then exit.
//
// Destroying a Runtime stops its workers and destroys every task that has not finished, without
// resuming it (whatever the task owns, such as an unanswered reply, is dropped). Queued blocking
// jobs that never started end as cancelled; a job that already runs is left to finish on its
// own thread and its value is discarded. Never destroy a Runtime from one of its own threads.
#include <chrono>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/runtime/join_error.hpp"
#include "platform/runtime/task.hpp"

namespace platform::runtime {

struct RuntimeOptions {
  unsigned worker_threads = 0;                       // 0: max(2, hardware threads)
  std::optional<std::size_t> max_blocking_threads;   // none: the pool grows without limit
  std::chrono::milliseconds blocking_keep_alive{10'000};
};

namespace detail {

struct Core;

// What a blocking job and the one coroutine awaiting it share.
struct JobState {
  virtual ~JobState() = default;
  std::uint64_t id = 0;
  std::shared_ptr<Core> owner;
  std::optional<JoinError> error;
  // Guarded by `mutex`:
  std::mutex mutex;
  bool done = false;
  std::coroutine_handle<> waiter;
  std::shared_ptr<Core> resume_on;
};

template <class T>
struct JobResult : JobState {
  std::optional<T> value;
};
template <>
struct JobResult<void> : JobState {};

using BlockingBody = std::move_only_function<void()>;

void init_job(JobState& state, std::shared_ptr<Core> owner);
void submit_blocking(Core& core, std::shared_ptr<JobState> state, BlockingBody body);
bool job_done(JobState& state);
// False when the job has already finished and the awaiting coroutine should go on at once.
bool wait_for_job(JobState& state, std::coroutine_handle<> waiter);
void forget_waiter(JobState& state);
// Marks the job done and resumes its waiter on the runtime it awaits on.
void finish(JobState& state);

// The runtime whose thread calls this, else the global runtime.
const std::shared_ptr<Core>& current_core();
void spawn_on(Core& core, Task<void> task);

}  // namespace detail

// The pending value of one blocking job; co_await gives the value or the JoinError.
template <class T>
class [[nodiscard]] JoinHandle {
 public:
  explicit JoinHandle(std::shared_ptr<detail::JobResult<T>> state) : state_(std::move(state)) {}
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&&) noexcept = default;
  ~JoinHandle() {
    if (state_) detail::forget_waiter(*state_);
  }

  std::uint64_t id() const { return state_->id; }

  bool await_ready() const { return detail::job_done(*state_); }
  bool await_suspend(std::coroutine_handle<> awaiting) {
    return detail::wait_for_job(*state_, awaiting);
  }
  std::expected<T, JoinError> await_resume() {
    if (state_->error) return std::unexpected(*state_->error);
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(*state_->value);
    }
  }

 private:
  std::shared_ptr<detail::JobResult<T>> state_;
};

namespace detail {

template <class F>
auto spawn_blocking_on(const std::shared_ptr<Core>& core, F&& fn) {
  using T = std::invoke_result_t<std::decay_t<F>&>;
  auto state = std::make_shared<JobResult<T>>();
  init_job(*state, core);
  BlockingBody body = [job = std::decay_t<F>(std::forward<F>(fn)), result = state.get()]() mutable {
    if constexpr (std::is_void_v<T>) {
      job();
    } else {
      result->value.emplace(job());
    }
  };
  JoinHandle<T> handle(state);
  submit_blocking(*core, std::move(state), std::move(body));
  return handle;
}

template <class T>
Task<void> deliver(Task<T> task, std::promise<T> done) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      done.set_value();
    } else {
      T value = co_await std::move(task);
      done.set_value(std::move(value));
    }
  } catch (...) {
    done.set_exception(std::current_exception());
  }
}

}  // namespace detail

class Runtime {
 public:
  static Result<std::unique_ptr<Runtime>> create(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs the task on a worker thread; the runtime owns it until it finishes.
  void spawn(Task<void> task) { detail::spawn_on(*core_, std::move(task)); }

  // Runs `fn` on a thread of the blocking pool. Awaiting the handle never blocks a worker.
  template <class F>
  auto spawn_blocking(F&& fn) {
    return detail::spawn_blocking_on(core_, std::forward<F>(fn));
  }

  // Runs the task on a worker and waits for it on the calling thread, which must not be one of
  // this runtime's threads. Rethrows what escaped the task; std::future_error if the runtime is
  // destroyed first.
  template <class T>
  T block_on(Task<T> task) {
    std::promise<T> done;
    auto result = done.get_future();
    spawn(detail::deliver(std::move(task), std::move(done)));
    return result.get();
  }

  unsigned worker_count() const { return static_cast<unsigned>(workers_.size()); }

 private:
  explicit Runtime(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::Core> core_;
  std::vector<std::thread> workers_;

  friend const std::shared_ptr<detail::Core>& detail::current_core();
};

// Created on first use from any thread; it lives as long as the process, so quitting neither
// waits for nor stops the blocking jobs still running on it.
Runtime& global_runtime();

// On the runtime of the calling thread when it is one of a runtime's threads, else on the
// global runtime.
inline void spawn_detached(Task<void> task) {
  detail::spawn_on(*detail::current_core(), std::move(task));
}
template <class F>
auto spawn_blocking(F&& fn) {
  return detail::spawn_blocking_on(detail::current_core(), std::forward<F>(fn));
}

}  // namespace platform::runtime
