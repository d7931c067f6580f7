/*
 * Writes the failure report to standard error and aborts the process. The thread named in the
 * report is the one the system knows, and the main thread is recognised because its thread id
 * equals the process id.
 */
#include "platform/core/fatal.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

std::string current_thread_name() {
  // The main thread keeps the process's name (naming it would rename the process).
  if (gettid() == getpid()) return "main";
  char name[64] = {};
  // A name that cannot be read, or is empty, is reported as "<unnamed>".
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0') {
    return "<unnamed>";
  }
  return name;
}

void fatal(std::string_view message, std::source_location where) {
  std::string report = "thread '" + current_thread_name() + "' panicked at " +
                       where.file_name() + ":" + std::to_string(where.line()) + ":" +
                       std::to_string(where.column()) + ":\n";
  report.append(message);
  report += '\n';
  // The report is flushed so that it is out before abort ends the process.
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
