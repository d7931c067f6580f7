#pragma once
// Starts an application on the headless backend, as the event loop would: windows created,
// setup step run, posted jobs drained.
#include <memory>
#include <string>
#include <vector>

#include "platform/app/builder.hpp"
#include "platform/app/state.hpp"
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

// What the page got for one message. Shared: a dialog may answer after the send returned.
struct PageAnswer {
  bool ok = false;
  std::string text;  // the answer's JSON text
  int count = 0;     // how many times it was answered
  Json value() const { return Json::parse(text, nullptr, false); }
};

// Sends `message` as the page of `webview` would, then runs what was handed to the main thread.
inline std::shared_ptr<PageAnswer> send_page_message(TestApp& app, const Json& message,
                                                     const std::string& webview = "main") {
  auto answer = std::make_shared<PageAnswer>();
  app.backend->events().page_message(
      PageMessage{webview, app.recorder->webviews.at(webview).url, message.dump()},
      [answer](bool ok, std::string text) {
        answer->ok = ok;
        answer->text = std::move(text);
        ++answer->count;
      });
  app.backend->drain();
  return answer;
}

// A command message with this launch's invoke key: JSON arguments, or a raw byte payload.
inline Json command_message(const TestApp& app, const std::string& cmd, Json args = Json::object()) {
  return {{"key", app.handle.state()->invoke_key}, {"cmd", cmd}, {"args", std::move(args)}};
}
inline Json bytes_message(const TestApp& app, const std::string& cmd, std::vector<std::uint8_t> bytes) {
  return {{"key", app.handle.state()->invoke_key}, {"cmd", cmd}, {"bytes", std::move(bytes)}};
}

}  // namespace platform::headless
