#pragma once
// File operations on paths that already passed the scope check. Every operation reaches its
// target from the root one name at a time without following links, so a link put in place of
// any part of the checked path after the check makes the operation fail instead of leading it
// elsewhere. Files are created 0666 and folders 0777, less the umask.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/process/fd.hpp"

namespace platform::plugins::files {

// A canonical path that the call's scope admits (made by check_path).
struct CheckedPath {
  std::string path;
};

struct OpenMode {
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;      // create when missing
  bool create_new = false;  // create, and fail when it exists
};

// Regular files only; anything else (a folder, a pipe, a device) is refused before it is used.
Result<process::UniqueFd> open_file(const CheckedPath& file, const OpenMode& mode);

Result<void> make_directory(const CheckedPath& folder, bool recursive);

struct FolderEntry {
  std::string name;
  bool is_directory = false;
  bool is_file = false;
  bool is_symlink = false;
};

// In byte order of the names.
Result<std::vector<FolderEntry>> list_folder(const CheckedPath& folder);

Result<bool> exists(const CheckedPath& path);

Result<std::vector<std::uint8_t>> read_all(int fd);
Result<void> write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace platform::plugins::files
