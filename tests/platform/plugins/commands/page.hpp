#pragma once
// The program's real configuration and access table on the headless backend, with the page's
// side of the channel: send a command as window "main"'s page would and collect its answers.
#include <gtest/gtest.h>

#include "config/application_configuration.hpp"
#include "platform/app/state.hpp"
#include "platform/headless/test_app.hpp"
#include "platform/plugins/plugins.hpp"

namespace plugin_test {

using platform::Json;

using Answer = platform::headless::PageAnswer;

struct Page : ::testing::Test {
  platform::headless::TestApp app;

  void SetUp() override {
    platform::Builder builder;
    builder.plugin(platform::plugins::shell())
        .plugin(platform::plugins::dialog())
        .plugin(platform::plugins::notification())
        .plugin(platform::plugins::deep_link())
        .plugin(platform::plugins::updater())
        .plugin(platform::plugins::process());
    auto started = platform::headless::start_test_app(
        std::move(builder),
        vellumora::config::build_application_configuration(vellumora::config::embedded_asset_table()));
    ASSERT_TRUE(started) << started.error().message;
    app = std::move(*started);
  }

  platform::headless::Recorder& rec() { return *app.recorder; }

  // The answer lives on the heap: a dialog answers after invoke() has returned.
  std::shared_ptr<Answer> send(const std::string& cmd, Json args = Json::object(), std::string webview = "main") {
    return platform::headless::send_page_message(app, platform::headless::command_message(app, cmd, std::move(args)),
                                                 webview);
  }

  Answer invoke(const std::string& cmd, Json args = Json::object(), std::string webview = "main") {
    return *send(cmd, std::move(args), std::move(webview));
  }
};

// The failure text of a refused call, for matching.
inline std::string error_of(const Answer& a) { return a.ok ? std::string("<resolved>") : Json::parse(a.text).get<std::string>(); }

}  // namespace plugin_test
