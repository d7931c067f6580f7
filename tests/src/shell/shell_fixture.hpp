/*
 * Starts a headless application configured with only the main window's settings, and gives tests
 * its handle, backend and recorder, plus the recorded state of window and webview main. call_body
 * builds a command request that appears to come from the named webview and passes it to
 * dispatch_command. Its reply callback records whether the command answered, whether it succeeded
 * and its JSON text; call parses JSON text into the body first. main_view and main_record look up
 * "main" with at(), so a missing entry fails instead of creating one.
 */
#pragma once
// A headless application with window "main", and a way to send it page commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/main_window.hpp"
#include "platform/headless/test_app.hpp"
#include "src/shell/shell.hpp"

namespace vellumora::testing {

// taken holds dispatch_command's result; answered, ok and json are set only when the reply
// callback runs.
struct Answer {
  bool taken = false;
  bool answered = false;
  bool ok = false;
  std::string json;  // the answer's JSON text
};

inline platform::ApplicationConfiguration main_window_only() {
  platform::ApplicationConfiguration config;
  config.settings.app.windows = {config::main_window_settings()};
  // Dereferences the parse result, so the fixed text must always parse as a semantic version.
  config.package.version = *platform::parse_semantic_version("0.1.7");
  return config;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = platform::headless::start_test_app(platform::Builder(), main_window_only());
    ASSERT_TRUE(started) << started.error().message;
    test_ = std::move(*started);
  }

  const platform::ApplicationHandle& app() const { return test_.handle; }
  platform::headless::HeadlessBackend& backend() { return *test_.backend; }
  platform::headless::Recorder& rec() { return *test_.recorder; }
  platform::headless::WebviewRecord& main_view() { return rec().webviews.at("main"); }
  platform::headless::WindowRecord& main_record() { return rec().windows.at("main"); }
  const std::vector<std::string>& scripts() { return main_view().evaluated; }

  Answer call_body(std::string name, platform::InvokeBody body, std::string caller = "main") {
    // Shared so the reply lambda and this function write to the same Answer. The copy returned
    // shows only replies that arrived before dispatch_command returned.
    auto answer = std::make_shared<Answer>();
    platform::CommandRequest request;
    request.name = std::move(name);
    request.body = std::move(body);
    request.webview = platform::WebviewHandle(platform::framework_state(app()).shared(), std::move(caller));
    request.reply = platform::CommandReply([answer](bool ok, std::string json) {
      answer->answered = true;
      answer->ok = ok;
      answer->json = std::move(json);
    });
    bool taken = dispatch_command(std::move(request));
    answer->taken = taken;
    return *answer;
  }
  Answer call(std::string name, std::string_view json_args) {
    return call_body(std::move(name), platform::InvokeBody(platform::Json::parse(json_args)));
  }

  platform::headless::TestApp test_;
};

}  // namespace vellumora::testing
