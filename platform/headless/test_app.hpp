#pragma once
// Starts an application on the headless backend, as the event loop would: windows created,
// setup step run, posted jobs drained.
#include <memory>
#include <string>
#include <vector>

#include "platform/app/builder.hpp"
#include "platform/headless/headless_backend.hpp"

namespace platform::headless {

struct TestApp {
  std::unique_ptr<App> app;
  HeadlessBackend* backend = nullptr;  // owned by the application
  std::shared_ptr<Recorder> recorder;
  ApplicationHandle handle;
};

inline Result<TestApp> start_test_app(Builder builder, ApplicationConfiguration config,
                                      std::vector<std::string> args = {}) {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* raw = backend.get();
  auto recorder = backend->recorder();
  auto app = builder.build(std::move(config), std::move(backend));
  if (!app) return std::unexpected(app.error());
  auto owned = std::make_unique<App>(std::move(*app));
  owned->run_event_loop(std::move(args));
  ApplicationHandle handle = owned->handle();
  return TestApp{std::move(owned), raw, std::move(recorder), std::move(handle)};
}

}  // namespace platform::headless
