// Restarting: the event loop ends as on any quit, and once the process is on its way out it
// replaces itself with a fresh run of the same program and arguments.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/process_arguments.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {
namespace {

constexpr const char* SELF = "/proc/self/exe";

// Filled once before the exit handler is registered; read only by it.
std::vector<std::string> restart_argv;

void run_again() {
  std::vector<char*> argv;
  for (auto& arg : restart_argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  execv(SELF, argv.data());
  std::fprintf(stderr, "Vellumora could not restart: %s\n", std::strerror(errno));
}

}  // namespace

Result<void> GtkBackend::restart() {
  if (!restart_argv.empty()) return fail("a restart is already under way", "process");
  if (access(SELF, X_OK) != 0) return std::unexpected(errno_error(errno, "the program file cannot be run again"));
  char path[PATH_MAX];
  ssize_t n = readlink(SELF, path, sizeof path - 1);
  if (n <= 0) return std::unexpected(errno_error(errno, "the program file cannot be found"));
  restart_argv.emplace_back(path, static_cast<std::size_t>(n));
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
