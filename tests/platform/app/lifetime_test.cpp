#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>
#include <thread>

#include "config/application_configuration.hpp"
#include "platform/headless/test_app.hpp"

namespace {

using platform::headless::TestApp;

// Destroyed with the application: tells where it ended.
struct Ending {
  bool ended = false;
  std::thread::id thread;
};
struct Sentinel {
  std::shared_ptr<Ending> ending;
  ~Sentinel() {
    ending->ended = true;
    ending->thread = std::this_thread::get_id();
  }
};

// Whatever a worker holds when the main thread lets go, the application ends on the main thread,
// at its next turn, and not before the worker let go.
TEST(Lifetime, TheApplicationEndsOnTheMainThreadWhenAWorkerLetsGoLast) {
  struct Case {
    const char* holder;
    // Starts the worker, which holds something of the application until `gate` opens.
    std::function<std::thread(TestApp&, std::latch& gate)> start;
  };
  std::thread from_dispatcher;
  const Case cases[] = {
      {"an application handle",
       [](TestApp& app, std::latch& gate) {
         return std::thread([held = app.handle, &gate] { gate.wait(); });
       }},
      {"a request the dispatcher moved to a worker, unanswered",
       [&](TestApp& app, std::latch&) {
         auto answer = platform::headless::send_page_message(
             app, platform::headless::command_message(app, "set_dock_badge"));
         EXPECT_EQ(answer->count, 0);
         return std::move(from_dispatcher);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    auto ending = std::make_shared<Ending>();
    std::latch gate(1);
    platform::Builder builder;
    builder.invoke_handler([sentinel = std::make_shared<Sentinel>(ending), &from_dispatcher,
                            &gate](platform::CommandRequest request) {
      from_dispatcher = std::thread([request = std::move(request), &gate] { gate.wait(); });
      return true;
    });
    auto app = platform::headless::start_test_app(
        std::move(builder), vellumora::config::build_application_configuration(vellumora::config::embedded_asset_table()));
    ASSERT_TRUE(app) << app.error().message;
    platform::headless::HeadlessBackend* backend = app->backend;
    std::thread worker = c.start(*app, gate);

    app->app.reset();
    app->handle = {};
    EXPECT_FALSE(ending->ended);
    gate.count_down();
    worker.join();
    EXPECT_FALSE(ending->ended) << "ended by the worker";
    backend->drain();  // the main thread's next turn
    EXPECT_TRUE(ending->ended);
    EXPECT_EQ(ending->thread, std::this_thread::get_id());
  }
}

}  // namespace
