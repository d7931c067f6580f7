// A strand keeps the order of its jobs, runs them off the calling thread, and outlives a throw.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/runtime/strand.hpp"

namespace {

TEST(Strand, RunsJobsInOrderOffTheCallingThreadAndPastAThrow) {
  std::mutex mutex;
  std::vector<int> ran;
  bool on_caller = false;
  std::promise<void> done;
  const auto caller = std::this_thread::get_id();
  {
    platform::runtime::Strand strand;
    for (int i = 0; i < 200; ++i) {
      strand.post([&, i] {
        std::lock_guard lock(mutex);
        ran.push_back(i);
        on_caller = on_caller || std::this_thread::get_id() == caller;
        if (i == 50) throw std::runtime_error("a failing job");
      });
    }
    strand.post([&] { done.set_value(); });
  }  // dropped with jobs queued: they still run
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  std::vector<int> expected(200);
  for (int i = 0; i < 200; ++i) expected[i] = i;
  EXPECT_EQ(ran, expected);
  EXPECT_FALSE(on_caller);
}

}  // namespace
