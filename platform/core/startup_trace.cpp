/*
 * Appends start-up time stamps to the target named by the environment variable, opening it once
 * per process. A constructor marks the moment the libraries are loaded, before main runs.
 */
#include "platform/core/startup_trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

int open_trace() {
  const char* target = std::getenv("VELLUMORA_STARTUP_TRACE");
  if (!target || !*target) return -1;
  // "1" means standard error. Any other value is a path, created with owner-only permissions and
  // opened for appending; a failed open gives -1, which turns marks off.
  if (std::strcmp(target, "1") == 0) return STDERR_FILENO;
  return open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

int trace_fd() {
  // The static local opens the target on first use only, so later marks just test the stored
  // descriptor.
  static const int fd = open_trace();
  return fd;
}

// The first mark a process could make: its libraries are loaded, main has not run yet.
[[gnu::constructor]] void mark_libraries_loaded() { startup_mark("libraries loaded"); }

}  // namespace

void startup_mark(std::string_view step) {
  const int fd = trace_fd();
  if (fd < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[160];
  // One byte of the 160 is held back so the newline always fits; a step longer than the room left
  // is cut short.
  char* end = line + sizeof line - 1;
  // The time is written as nanoseconds; for example, 2 s and 5 ns give 2000000005.
  auto out = std::to_chars(line, end, static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec).ptr;
  *out++ = ' ';
  out = std::to_chars(out, end, static_cast<long>(getpid())).ptr;
  *out++ = ' ';
  const std::size_t room = static_cast<std::size_t>(end - out);
  const std::size_t n = step.size() < room ? step.size() : room;
  std::memcpy(out, step.data(), n);
  out += n;
  *out++ = '\n';
  // The result is ignored, so a failed or short write loses that mark without stopping start-up.
  [[maybe_unused]] auto written = write(fd, line, static_cast<std::size_t>(out - line));
}

}  // namespace platform
