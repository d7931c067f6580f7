#include <string_view>

#include "platform/runtime/runtime.hpp"
#include "src/claude/commands.hpp"
#include "src/shell/shell.hpp"
#include "src/shell/window_commands.hpp"

namespace vellumora {

bool dispatch_command(platform::CommandRequest request) {
  // Exact bytes: no trimming, no other case, no prefixes.
  const std::string_view name = request.name;
  if (name == "set_dock_badge") {
    set_dock_badge(request.webview.app(), request);
  } else if (name == "render_complete") {
    render_complete(request.webview.app(), request);
  } else if (name == "jump_room") {
    jump_room(request.webview.app(), request);
  } else if (name == "claude_status") {
    // The probe answers through the reply alone; the rest of the request goes here.
    platform::runtime::spawn_detached(claude::claude_status(std::move(request.reply)));
  } else if (name == "claude_generate") {
    // The arguments are the task's to decode, off the event-loop thread; the web view stays here.
    platform::runtime::spawn_detached(
        claude::claude_generate(std::move(request.body), std::move(request.reply)));
  } else {
    return false;  // released unanswered; the framework tells the page
  }
  return true;
}

}  // namespace vellumora
