/*
 * Holds a page's open files in a table keyed by resource id under one mutex, and cuts a line
 * reader's bytes into lines. add takes ids from a counter that only rises, close drops an entry
 * and its descriptor with it, and next_line refills the reader's pending text from its descriptor
 * until a whole line is there.
 */
#include "platform/plugins/fs/file_resources.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::plugins::files {

Result<std::uint64_t> FileResources::add(FileResource resource) {
  std::lock_guard lock(mutex_);
  // The cap counts entries still in the table, so closing any one frees a slot; a refused add
  // leaves next_ unchanged.
  if (resources_.size() >= MAX_OPEN)
    return fail("too many open files (" + std::to_string(MAX_OPEN) + "): close handles or read line readers to their end first", "fs");
  std::uint64_t rid = next_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

bool FileResources::close(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  return resources_.erase(rid) > 0;
}

Result<std::optional<std::string>> next_line(LineReader& reader) {
  char chunk[65536];
  for (;;) {
    if (std::size_t newline = reader.pending.find('\n'); newline != std::string::npos) {
      std::string line = reader.pending.substr(0, newline);
      reader.pending.erase(0, newline + 1);
      if (line.ends_with('\r')) line.pop_back();
      return line;
    }
    if (reader.at_end) {
      if (reader.pending.empty()) return std::optional<std::string>();
      std::string last = std::move(reader.pending);
      // A moved-from string has no promised contents; clearing it lets the next call find an empty
      // buffer at the end and answer none.
      reader.pending.clear();
      if (last.ends_with('\r')) last.pop_back();
      return last;
    }
    ssize_t n = ::read(reader.fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno), "errno");
    if (n == 0) reader.at_end = true;
    else reader.pending.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace platform::plugins::files
