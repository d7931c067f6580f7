// Fuzzes what the page and the system can hand the shell: the arguments of the desktop
// commands, deep-link event payloads, and URL texts. The first byte picks the target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/main_window.hpp"
#include "platform/headless/test_app.hpp"
#include "src/shell/deep_link.hpp"
#include "src/shell/navigation.hpp"
#include "platform/ipc/page_json.hpp"
#include "platform/ipc/value_description.hpp"
#include "src/shell/shell.hpp"

namespace {

platform::headless::TestApp& test_app() {
  static platform::headless::TestApp app = [] {
    platform::ApplicationConfiguration config;
    config.settings.app.windows = {vellumora::config::main_window_settings()};
    auto started = platform::headless::start_test_app(platform::Builder(), std::move(config));
    if (!started) std::abort();
    return std::move(*started);
  }();
  return app;
}

// A script literal holds no raw line break or control character, whatever the text.
void check_literal(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') std::abort();
  for (unsigned char c : literal)
    if (c < 0x20 || c == 0x7f) std::abort();
  if (literal.find("\xE2\x80\xA8") != std::string_view::npos) std::abort();  // U+2028
  if (literal.find("\xE2\x80\xA9") != std::string_view::npos) std::abort();  // U+2029
}

void dispatch(std::string_view name, std::string_view args) {
  auto& app = test_app();
  platform::CommandRequest request;
  request.name = std::string(name);
  if (args.starts_with('#')) {
    request.body = std::vector<std::uint8_t>(args.begin(), args.end());
  } else {
    // As the channel reads them: nesting bounded before any value is built.
    auto json = platform::read_page_json(args);
    if (!json) return;
    request.body = std::move(*json);
  }
  request.webview = platform::WebviewHandle(platform::framework_state(app.handle).shared(), "main");
  bool answered = false;
  request.reply = platform::CommandReply([&](bool, std::string json_text) {
    answered = true;
    if (platform::Json::parse(json_text, nullptr, false).is_discarded()) std::abort();
  });
  if (!vellumora::dispatch_command(std::move(request)) || !answered) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto& app = test_app();
  switch (data[0] % 5) {
    case 0: dispatch("set_dock_badge", input); break;
    case 1: dispatch("render_complete", input); break;
    case 2: dispatch("jump_room", input); break;
    case 3: vellumora::handle_deep_link_event(app.handle, platform::Event{1, std::string(input)}); break;
    case 4:
      vellumora::handle_deep_link(app.handle, input);
      if (auto path = vellumora::deep_link_path(input);
          !path.starts_with('/') || path.starts_with("//") || path.starts_with("/\\"))
        std::abort();
      check_literal(platform::quote_script_text(input));
      break;
  }
  // Keep the recorder from growing across runs.
  app.recorder->webviews.at("main").evaluated.clear();
  app.recorder->notifications.clear();
  return 0;
}
