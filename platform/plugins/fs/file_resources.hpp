#pragma once
// The files a page holds open between calls, by resource id: handles made by "open" and line
// readers made by "read_text_file_lines". Ids are never reused within one application.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/core/error.hpp"
#include "platform/process/fd.hpp"

namespace platform::plugins::files {

struct OpenFile {
  process::UniqueFd fd;
  bool writable = false;
};

struct LineReader {
  process::UniqueFd fd;
  std::string pending;  // read past the last line handed out
  bool at_end = false;
};

using FileResource = std::variant<OpenFile, LineReader>;

class FileResources {
 public:
  // A page that never closes what it opens runs into this instead of the process's fd limit.
  static constexpr std::size_t MAX_OPEN = 64;

  Result<std::uint64_t> add(FileResource resource);
  // Runs `use` on the resource under the table's lock; false when there is no such id.
  template <class Fn>
  bool with(std::uint64_t rid, Fn&& use) {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(rid);
    if (it == resources_.end()) return false;
    use(it->second);
    return true;
  }
  bool close(std::uint64_t rid);

 private:
  std::mutex mutex_;
  std::map<std::uint64_t, FileResource> resources_;
  std::uint64_t next_ = 1;
};

// The next line of `reader` without its "\n" (and a "\r" before it), or none at the end.
Result<std::optional<std::string>> next_line(LineReader& reader);

}  // namespace platform::plugins::files
