// Restarting: the event loop ends as on any quit, and once the process is on its way out it
// replaces itself with a fresh run of the given program (the installation's, which an update
// has replaced) and the same arguments.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/process_arguments.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {
namespace {

// Filled once before the exit handler is registered; read only by it.
std::vector<std::string> restart_argv;

void run_again() {
  std::vector<char*> argv;
  for (auto& arg : restart_argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  execv(argv[0], argv.data());
  std::fprintf(stderr, "Vellumora could not restart %s: %s\n", argv[0], std::strerror(errno));
}

}  // namespace

Result<void> GtkBackend::restart(const std::string& program) {
  if (!restart_argv.empty()) return fail("a restart is already under way", "process");
  if (program.empty() || access(program.c_str(), X_OK) != 0)
    return std::unexpected(errno_error(program.empty() ? ENOENT : errno, "the program " + program + " cannot be run"));
  restart_argv.push_back(program);
  for (auto& arg : process_arguments()) restart_argv.push_back(std::move(arg));
  // The exit handlers run when the loop's end has ended the process (App::run exits with it).
  if (std::atexit(run_again) != 0) {
    restart_argv.clear();
    return fail("no room for another exit handler", "process");
  }
  quit(0);
  return {};
}

}  // namespace platform::gtk
