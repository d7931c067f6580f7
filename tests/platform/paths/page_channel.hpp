#pragma once
// The real application configuration on the headless backend, with a home directory of its
// own, driven as the page drives it: JSON messages through the command channel.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/application_configuration.hpp"
#include "platform/app/state.hpp"
#include "platform/headless/test_app.hpp"
#include "tests/platform/paths/temp_home.hpp"

namespace vellumora::testing {

using Answer = platform::headless::PageAnswer;

class PageChannel {
 public:
  explicit PageChannel(platform::Builder builder) {
    auto started = platform::headless::start_test_app(
        std::move(builder), config::build_application_configuration(config::embedded_asset_table()));
    if (!started) throw std::runtime_error(started.error().message);
    app_ = std::move(*started);
  }

  // File commands answer from their own thread.
  Answer send(const platform::Json& message) {
    return platform::headless::await_answer(app_, platform::headless::send_page_message(app_, message));
  }

  Answer invoke(const std::string& cmd, platform::Json args = platform::Json::object()) {
    return send(platform::headless::command_message(app_, cmd, std::move(args)));
  }

  Answer invoke_bytes(const std::string& cmd, std::vector<std::uint8_t> bytes, platform::Json headers = nullptr) {
    platform::Json message = platform::headless::bytes_message(app_, cmd, std::move(bytes));
    if (!headers.is_null()) message["headers"] = std::move(headers);
    return send(message);
  }

  const std::string& identifier() const { return app_.handle.config().settings.identifier; }

 private:
  platform::headless::TestApp app_;
};

}  // namespace vellumora::testing
