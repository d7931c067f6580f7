/*
 * Queues each posted job and, when no drain is running, starts one on the blocking pool. That
 * drain runs the jobs one at a time until the queue is empty.
 */
#include "platform/runtime/strand.hpp"

#include "platform/runtime/runtime.hpp"

namespace platform::runtime {

Strand::Strand() : queue_(std::make_shared<Queue>()) {}

void Strand::post(std::move_only_function<void()> job) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back(std::move(job));
    // A running drain will take this job, because drain clears `draining` under the same lock only
    // after it finds the queue empty.
    if (queue_->draining) return;
    queue_->draining = true;
  }
  (void)spawn_blocking([queue = queue_] { drain(queue); });
}

void Strand::drain(const std::shared_ptr<Queue>& queue) {
  for (;;) {
    std::move_only_function<void()> job;
    {
      std::lock_guard lock(queue->mutex);
      if (queue->jobs.empty()) {
        queue->draining = false;
        return;
      }
      job = std::move(queue->jobs.front());
      queue->jobs.pop_front();
    }
    // A job that throws must not stop the ones queued behind it.
    try {
      job();
    } catch (...) {
    }
  }
}

}  // namespace platform::runtime
