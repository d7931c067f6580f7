#pragma once
// Runs jobs one after another, in the order they were posted, on the pool for blocking jobs: for
// work that must keep its order and must not run on the main thread (a page's file commands).
// No thread of its own: a pool thread drains the queue while it has jobs, so a strand that is
// dropped with jobs queued still runs them.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::runtime {

class Strand {
 public:
  Strand();
  void post(std::move_only_function<void()> job);

 private:
  struct Queue {
    std::mutex mutex;
    std::deque<std::move_only_function<void()>> jobs;
    bool draining = false;
  };
  static void drain(const std::shared_ptr<Queue>& queue);
  std::shared_ptr<Queue> queue_;
};

}  // namespace platform::runtime
