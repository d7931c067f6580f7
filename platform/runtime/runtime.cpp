/*
 * Runs spawned tasks on worker threads and carries blocking jobs' results back to their awaiters.
 * `spawn_on` wraps a task in a self-freeing Root frame, records it in `roots` and queues it on
 * `ready`; `work` pops handles and resumes them. A job's waiter is registered by `wait_for_job`
 * and posted to `resume_on` by `finish`. The destructor stops the workers, destroys every root
 * still registered, then stops the pool.
 */
#include "platform/runtime/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>

#include "platform/core/fatal.hpp"
#include "platform/runtime/core_state.hpp"

namespace platform::runtime::detail {
namespace {

thread_local std::shared_ptr<Core> current;

// The frame a Runtime owns for one spawned task: it awaits the task and frees itself at the
// end. An exception that escapes a detached task has nobody to go to and ends only the task.
struct Root {
  // `core` stays null until the frame is registered, so the destructor touches `roots` only for
  // registered frames.
  struct promise_type {
    Core* core = nullptr;
    void* frame = nullptr;

    Root get_return_object() noexcept {
      return Root{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    // Suspending at the start lets the frame be registered and queued before the task runs. Not
    // suspending at the end lets the frame free itself.
    std::suspend_always initial_suspend() const noexcept { return {}; }
    std::suspend_never final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    // An exception that escapes the task is dropped here.
    void unhandled_exception() const noexcept {}
    ~promise_type() {
      if (core != nullptr) core->forget_root(frame);
    }
  };
  std::coroutine_handle<promise_type> handle;
};

Root run_root(Task<void> task) { co_await std::move(task); }

std::atomic<std::uint64_t> next_job_id{1};

}  // namespace

void enter(std::shared_ptr<Core> core) { current = std::move(core); }

const std::shared_ptr<Core>& current_core() {
  return current ? current : global_runtime().core_;
}

void spawn_on(Core& core, Task<void> task) {
  if (!task) return;
  auto root = run_root(std::move(task));
  std::unique_lock lock(core.mutex);
  // `promise.core` is still null, so destroying the frame here does not call `forget_root`.
  if (core.stopping) {
    lock.unlock();
    root.handle.destroy();
    return;
  }
  auto& promise = root.handle.promise();
  promise.core = &core;
  promise.frame = root.handle.address();
  core.roots.insert(promise.frame);
  core.ready.push_back(root.handle);
  lock.unlock();
  core.ready_signal.notify_one();
}

void Core::post(std::coroutine_handle<> handle) {
  {
    std::lock_guard lock(mutex);
    if (stopping) return;
    ready.push_back(handle);
  }
  ready_signal.notify_one();
}

void Core::forget_root(void* frame) {
  std::lock_guard lock(mutex);
  roots.erase(frame);
}

void Core::work() {
  for (;;) {
    std::coroutine_handle<> next;
    {
      std::unique_lock lock(mutex);
      // `stopping` is checked before the queue, so handles still queued once stopping is set are
      // never resumed.
      ready_signal.wait(lock, [&] { return stopping || !ready.empty(); });
      if (stopping) return;
      next = ready.front();
      ready.pop_front();
    }
    next.resume();
  }
}

void init_job(JobState& state, std::shared_ptr<Core> owner) {
  // Relaxed ordering is enough because ids only need to differ; they start at 1.
  state.id = next_job_id.fetch_add(1, std::memory_order_relaxed);
  state.owner = std::move(owner);
}

bool job_done(JobState& state) {
  std::lock_guard lock(state.mutex);
  return state.done;
}

bool wait_for_job(JobState& state, std::coroutine_handle<> waiter) {
  std::lock_guard lock(state.mutex);
  // The `done` check and the waiter store share the mutex that `finish` takes to set `done`, so a
  // job cannot finish between them and leave its waiter unwoken.
  if (state.done) return false;
  state.waiter = waiter;
  // Resume on the runtime the awaiting coroutine runs on, so awaiting another runtime's job
  // still comes back to our own workers.
  state.resume_on = current ? current : state.owner;
  return true;
}

void forget_waiter(JobState& state) {
  std::lock_guard lock(state.mutex);
  state.waiter = {};
  state.resume_on.reset();
}

void finish(JobState& state) {
  std::coroutine_handle<> waiter;
  std::shared_ptr<Core> target;
  {
    std::lock_guard lock(state.mutex);
    state.done = true;
    waiter = std::exchange(state.waiter, {});
    target = std::move(state.resume_on);
  }
  state.owner.reset();
  // `post` drops the waiter when the target runtime is stopping.
  if (waiter) target->post(waiter);
}

}  // namespace platform::runtime::detail

namespace platform::runtime {

Result<std::unique_ptr<Runtime>> Runtime::create(RuntimeOptions options) {
  auto core = std::make_shared<detail::Core>();
  core->max_blocking_threads = options.max_blocking_threads;
  core->keep_alive = options.blocking_keep_alive;
  unsigned count = options.worker_threads;
  // For example, if `hardware_concurrency` reports 0 (unknown) this gives 2 workers; if it reports
  // 8, 8 workers.
  if (count == 0) count = std::max(2u, std::thread::hardware_concurrency());

  // Created with `new` because the constructor is private.
  std::unique_ptr<Runtime> runtime(new Runtime(core));
  try {
    for (unsigned i = 0; i < count; ++i) {
      runtime->workers_.emplace_back([core] {
        detail::enter(core);
        core->work();
      });
    }
  } catch (const std::system_error& error) {
    // The destructor stops and joins the workers already started.
    return fail("unable to start a runtime worker thread: " + std::string(error.what()),
                "runtime");
  }
  return runtime;
}

Runtime::~Runtime() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
  }
  core_->ready_signal.notify_all();
  // Workers are joined before any frame is destroyed, so no frame is resumed while it is being
  // destroyed.
  for (auto& worker : workers_) worker.join();

  std::unordered_set<void*> unfinished;
  {
    std::lock_guard lock(core_->mutex);
    core_->ready.clear();
    // `roots` is swapped out and the lock released first, because destroying a frame runs
    // `forget_root`, which locks `mutex` and erases from `roots`.
    unfinished.swap(core_->roots);
  }
  for (void* frame : unfinished) std::coroutine_handle<>::from_address(frame).destroy();
  core_->stop_pool();
}

Runtime& global_runtime() {
  // Never destroyed: see the declaration.
  static Runtime* const global = [] {
    auto created = Runtime::create();
    if (!created) platform::fatal(created.error().message);
    return created->release();
  }();
  return *global;
}

}  // namespace platform::runtime
