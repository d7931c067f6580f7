// The process plugin: end the application with a status, or start it again.
#include "platform/ipc/typed_arguments.hpp"
#include "platform/app/state.hpp"
#include "platform/plugins/plugins.hpp"

namespace platform::plugins {
namespace {

// exit {code?}: the event loop ends with that status (0 when none is given).
void exit(CommandRequest request) {
  auto code = arguments::optional_int32(request, "code");
  if (!code) return arguments::reject(request, code.error());
  Backend& backend = *request.webview.app().state()->backend;
  request.reply.resolve(nullptr);  // the page hears the answer before the loop stops
  backend.quit(code->value_or(0));
}

void restart(CommandRequest request) {
  if (auto done = request.webview.app().state()->backend->restart(); !done) {
    request.reply.reject("plugin:process|restart failed: " + done.error().message);
    return;
  }
  request.reply.resolve(nullptr);
}

}  // namespace

Plugin process() {
  Plugin plugin;
  plugin.name = "process";
  plugin.commands.emplace("exit", exit);
  plugin.commands.emplace("restart", restart);
  return plugin;
}

}  // namespace platform::plugins
