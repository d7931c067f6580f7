#pragma once
// Starts an application on the headless backend, as the event loop would: windows created,
// setup step run, posted jobs drained.
#include <chrono>
#include <memory>
#include <thread>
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
  std::string text;  // the answer's JSON text, as the channel wrote it
  int count = 0;     // how many times it was answered
  Json value() const { return Json::parse(text, nullptr, false); }
};

// The message the command bridge of `webview`'s document sends: that document's URL and id, its window,
// the key the bridge holds and the page's arguments.
inline PageMessage page_message(const TestApp& app, std::string cmd, PagePayload payload,
                                const std::string& webview = "main") {
  const WebviewRecord& view = app.recorder->webviews.at(webview);
  return PageMessage{webview, view.window, view.url, app.recorder->invoke_key, std::move(cmd), std::move(payload), {},
                     view.document};
}

// Sends `message` as the bridge would, then runs what was handed to the main thread.
inline std::shared_ptr<PageAnswer> send_page_message(TestApp& app, PageMessage message) {
  auto answer = std::make_shared<PageAnswer>();
  app.backend->events().page_message(std::move(message), [answer](std::string text) {
    // "[true,<value>]" or "[false,<value>]"
    answer->ok = text.starts_with("[true,");
    std::size_t from = answer->ok ? 6 : 7;
    answer->text = text.size() > from ? text.substr(from, text.size() - from - 1) : text;
    ++answer->count;
  });
  app.backend->drain();
  return answer;
}

// A message given as JSON {key, cmd, args | bytes, headers}, for tests that play the bridge's part.
inline std::shared_ptr<PageAnswer> send_page_message(TestApp& app, const Json& message,
                                                     const std::string& webview = "main") {
  PagePayload payload;
  if (auto bytes = message.find("bytes"); bytes != message.end())
    payload = bytes->get<std::vector<std::uint8_t>>();
  else
    payload = message.contains("args") ? message["args"].dump() : std::string("{}");
  PageMessage sent = page_message(app, message.value("cmd", std::string()), std::move(payload), webview);
  sent.key = message.value("key", std::string());
  if (auto headers = message.find("headers"); headers != message.end()) sent.headers = headers->dump();
  return send_page_message(app, std::move(sent));
}

// For commands answered from another thread: runs what reaches the main thread until the page
// has its answer (or ten seconds have passed).
inline const PageAnswer& await_answer(TestApp& app, const std::shared_ptr<PageAnswer>& answer) {
  for (int i = 0; i < 2000 && answer->count == 0; ++i) {
    app.backend->drain();
    if (answer->count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return *answer;
}

// A command message with this launch's invoke key: JSON arguments, or a raw byte payload.
inline Json command_message(const TestApp& app, const std::string& cmd, Json args = Json::object()) {
  return {{"key", app.recorder->invoke_key}, {"cmd", cmd}, {"args", std::move(args)}};
}
inline Json bytes_message(const TestApp& app, const std::string& cmd, std::vector<std::uint8_t> bytes) {
  return {{"key", app.recorder->invoke_key}, {"cmd", cmd}, {"bytes", std::move(bytes)}};
}

}  // namespace platform::headless
