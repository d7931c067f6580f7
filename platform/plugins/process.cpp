// The process plugin: end the application with a status, or start it again.
#include "platform/plugins/plugins.hpp"
#include "platform/scripts/page_scripts.hpp"
#include "platform/updater/install.hpp"

namespace platform::plugins {
namespace {

// exit {code?}: the event loop ends with that status (0 when none is given).
CommandOutcome exit(CommandCall call) {
  auto code = arguments::optional_int32(call, "code");
  if (!code) return std::unexpected(code.error());
  // The page hears the answer first: the loop ends only after what is already queued has run.
  call.context.run_on_main_thread([context = call.context, status = code->value_or(0)] { context.quit(status); });
  return Json(nullptr);
}

// restart: the program that the installation holds now, not the file this process started from,
// which an update has moved away.
CommandOutcome restart(CommandCall call) {
  if (auto done = call.context.restart(updater::program_to_start().string()); !done)
    return fail("plugin:process|restart failed: " + done.error().message, "process");
  return Json(nullptr);
}

}  // namespace

Plugin process() {
  Plugin plugin;
  plugin.name = "process";
  plugin.page_script = scripts::process();
  plugin.commands.emplace("exit", exit);
  plugin.commands.emplace("restart", restart);
  return plugin;
}

}  // namespace platform::plugins
