/*
 * Opens, creates, lists and reads files by a checked canonical path, without following symbolic
 * links. open_folder walks the path from "/" one component at a time, each step opened O_PATH with
 * O_NOFOLLOW. open_file, make_directory and list_folder then act relative to that folder's
 * descriptor, so a link swapped in after the check surfaces as ELOOP. system_error turns that
 * ELOOP into a readable message, and any other errno into its strerror text.
 */
#include "platform/plugins/fs/file_access.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/paths/path_text.hpp"

namespace platform::plugins::files {
namespace {

using process::UniqueFd;

// O_PATH descriptors only anchor the *at calls. They cannot be read, which is why list_folder
// opens "." again for reading.
constexpr int FOLDER_FLAGS = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

Error system_error(int err) {
  // The ELOOP message has the source "fs". Any other errno keeps its system text under the source
  // "errno".
  if (err == ELOOP) return Error{"the path changed after it was checked: a symbolic link is in the way", "fs"};
  return Error{std::strerror(err), "errno"};
}

struct Split {
  std::string folder;
  std::string name;  // empty for the root
};

// For example, "/a/b" gives {"/a", "b"}, "/a" gives {"/", "a"}, and "/" or a text without a slash
// gives {"/", ""}.
Split split(const std::string& canonical) {
  std::size_t slash = canonical.rfind('/');
  if (slash == std::string::npos || canonical == "/") return {"/", ""};
  return {slash == 0 ? "/" : canonical.substr(0, slash), canonical.substr(slash + 1)};
}

// The folder, reached from the root without following any link; with `create`, missing
// folders are made on the way.
Result<UniqueFd> open_folder(const std::string& canonical, bool create = false) {
  // For example, "/home/u/docs" opens "/", then "home", "u" and "docs", each relative to the last
  // descriptor.
  UniqueFd fd(::open("/", FOLDER_FLAGS));
  if (!fd.valid()) return std::unexpected(system_error(errno));
  for (auto name_view : paths::components(canonical)) {
    std::string name(name_view);
    int next = ::openat(fd.get(), name.c_str(), FOLDER_FLAGS);
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST is tolerated, so a folder made by someone else between the open and the mkdir is
      // simply opened. The 0777 mode is reduced by the process umask.
      if (::mkdirat(fd.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
        return std::unexpected(system_error(errno));
      next = ::openat(fd.get(), name.c_str(), FOLDER_FLAGS);
    }
    if (next < 0) {
      // errno is saved before fstatat, which may overwrite it.
      int err = errno;
      struct stat info{};
      // A folder opened without following links: a link here reads as "not a folder".
      if (err == ENOTDIR && ::fstatat(fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode))
        err = ELOOP;
      return std::unexpected(system_error(err));
    }
    // Each step replaces the descriptor, so only the deepest folder stays open.
    fd.reset(next);
  }
  return fd;
}

int access_flags(const OpenMode& mode) {
  bool writes = mode.write || mode.append;
  if (mode.read && writes) return O_RDWR;
  return writes ? O_WRONLY : O_RDONLY;
}

Error not_regular() { return Error{"the path is not a regular file", "fs"}; }

}  // namespace

Result<UniqueFd> open_file(const CheckedPath& file, const OpenMode& mode) {
  Split parts = split(file.path);
  // The root has no name, so it cannot be opened as a file.
  if (parts.name.empty()) return std::unexpected(not_regular());
  auto folder = open_folder(parts.folder);
  if (!folder) return std::unexpected(folder.error());

  struct stat info{};
  // A missing name passes, so that create can make it. A link or any non-regular entry is refused
  // before the open.
  if (::fstatat(folder->get(), parts.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return std::unexpected(system_error(ELOOP));
    if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular());
  } else if (errno != ENOENT) {
    return std::unexpected(system_error(errno));
  }

  // O_NONBLOCK: a pipe swapped in after the look above must not hang the open.
  int flags = access_flags(mode) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (mode.append) flags |= O_APPEND;
  if (mode.create || mode.create_new) flags |= O_CREAT;
  if (mode.create_new) flags |= O_EXCL;
  // New files get 0666, reduced by the umask.
  UniqueFd fd(::openat(folder->get(), parts.name.c_str(), flags, 0666));
  if (!fd.valid()) return std::unexpected(system_error(errno));
  // The type is checked again on the opened descriptor, since the entry may have changed since the
  // fstatat above. Truncation comes only after this check, so only a regular file is ever
  // truncated.
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(system_error(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular());
  if (mode.truncate && ::ftruncate(fd.get(), 0) != 0) return std::unexpected(system_error(errno));
  // Keeps O_APPEND and clears the other status flags, among them O_NONBLOCK, so later reads and
  // writes block normally.
  if (::fcntl(fd.get(), F_SETFL, flags & O_APPEND) != 0) return std::unexpected(system_error(errno));
  return fd;
}

Result<void> make_directory(const CheckedPath& folder, bool recursive) {
  if (recursive) {
    // The recursive form makes every missing folder on the way. It succeeds when the folder
    // already exists.
    auto made = open_folder(folder.path, true);
    if (!made) return std::unexpected(made.error());
    return {};
  }
  Split parts = split(folder.path);
  // "/" answers EEXIST without a system call.
  if (parts.name.empty()) return std::unexpected(system_error(EEXIST));
  auto parent = open_folder(parts.folder);
  if (!parent) return std::unexpected(parent.error());
  // Without recursive, a missing parent fails in open_folder, and an existing name fails here with
  // EEXIST.
  if (::mkdirat(parent->get(), parts.name.c_str(), 0777) != 0) return std::unexpected(system_error(errno));
  return {};
}

Result<std::vector<FolderEntry>> list_folder(const CheckedPath& folder) {
  auto reached = open_folder(folder.path);
  if (!reached) return std::unexpected(reached.error());
  int readable = ::openat(reached->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return std::unexpected(system_error(errno));
  // On success fdopendir owns `readable`, and closedir releases it. On failure it must be closed
  // here.
  DIR* dir = ::fdopendir(readable);
  if (dir == nullptr) {
    int err = errno;
    ::close(readable);
    return std::unexpected(system_error(err));
  }
  std::vector<FolderEntry> entries;
  // errno is cleared before each readdir, so a null return with errno still 0 marks the end rather
  // than an error.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    // Some filesystems give no type, so the entry is looked up without following links. Anything
    // other than a folder, a regular file or a link reports all three flags false.
    if (type == DT_UNKNOWN) {
      struct stat info{};
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    entries.push_back({std::move(name), type == DT_DIR, type == DT_REG, type == DT_LNK});
    errno = 0;
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) return std::unexpected(system_error(err));
  std::ranges::sort(entries, {}, &FolderEntry::name);
  return entries;
}

Result<bool> exists(const CheckedPath& path) {
  struct stat info{};
  // lstat on the full path does not follow a link at the final name, so a dangling link counts as
  // existing.
  if (::lstat(path.path.c_str(), &info) == 0) return true;
  // ENOTDIR, a file where a folder was expected along the path, reads as absent rather than as an
  // error.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return std::unexpected(system_error(errno));
}

Result<std::vector<std::uint8_t>> read_all(int fd) {
  std::vector<std::uint8_t> out;
  // The file is read in chunks of 64 KiB that live on the stack, and an interrupted read is
  // retried.
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(system_error(errno));
    if (n == 0) return out;
    out.insert(out.end(), chunk, chunk + n);
  }
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(system_error(errno));
    // A short write advances the span and writes the rest. A write interrupted by a signal is
    // retried.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace platform::plugins::files
