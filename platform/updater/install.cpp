#include "platform/updater/install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::updater {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view APP_DIR = VELLUMORA_INSTALL_APP_DIR;  // "lib/vellumora"
constexpr std::string_view PROGRAM = VELLUMORA_PROGRAM_FILE;     // "vellumora"
// Every name the updater (or `cmake --install`) makes beside the installation begins so.
constexpr std::string_view OURS = ".vellumora-";
constexpr mode_t INSTALLED_MODE_MASK = 0755;

auto install_error(std::string what) { return fail(std::move(what), "updater"); }

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  for (const auto& part : fs::path(path)) {
    if (part.empty() || part == ".") continue;
    parts.push_back(part.string());
  }
  return parts;
}

// The entry's path inside the installation folder, none when it lies outside lib/vellumora/
// (or is that folder itself), or a failure when it is absolute or climbs with "..".
Result<std::optional<std::vector<std::string>>> place_of(std::string_view name) {
  if (name.empty()) return install_error("the update package holds an entry without a name");
  if (name.front() == '/') return install_error("the update package holds an absolute path: \"" + std::string(name) + "\"");
  auto parts = components(name);
  for (const auto& part : parts)
    if (part == "..") return install_error("the update package holds a path with \"..\": \"" + std::string(name) + "\"");
  const auto app = components(APP_DIR);
  if (parts.size() <= app.size() || !std::equal(app.begin(), app.end(), parts.begin()))
    return std::optional<std::vector<std::string>>();
  parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(app.size()));
  return std::optional(std::move(parts));
}

// A link target, read from the link's folder, must stay inside the installation folder. ".." may
// only lead the target: after a name it could climb out of a folder that is itself a link.
bool link_stays_inside(const std::vector<std::string>& link_place, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  std::ptrdiff_t depth = static_cast<std::ptrdiff_t>(link_place.size()) - 1;
  bool descended = false;
  for (const auto& part : components(target)) {
    if (part != "..") {
      descended = true;
      ++depth;
    } else if (descended || --depth < 0) {
      return false;
    }
  }
  return true;
}

struct ArchiveReader {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct ArchiveWriter {
  void operator()(archive* a) const { archive_write_free(a); }
};

// Removes what the updater made, folders that a package left read-only included. Links are
// removed, never followed.
void remove_tree(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  ::chmod(path.c_str(), S_IRWXU);
  std::error_code ec;
  std::vector<fs::path> entries;
  for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    entries.push_back(it->path());
  for (const auto& entry : entries) remove_tree(entry);
  ::rmdir(path.c_str());
}

// Removes the staging folder when it goes, unless it has become the installation.
class StagingFolder {
 public:
  explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
  ~StagingFolder() {
    if (!path_.empty()) remove_tree(path_);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const fs::path& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  fs::path path_;
};

// Holds the lock on the folder that holds installations, so that two runs of the program never
// install or clear leftovers there at once.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

Result<void> extract(const PackageFile& package, const fs::path& staging) {
  if (::lseek(package.fd(), 0, SEEK_SET) != 0)
    return std::unexpected(errno_error(errno, "the update package cannot be read back"));
  std::unique_ptr<archive, ArchiveReader> in(archive_read_new());
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  if (archive_read_open_fd(in.get(), package.fd(), 64 * 1024) != ARCHIVE_OK)
    return install_error(std::string("the update package is not a .tar.gz archive: ") + archive_error_string(in.get()));
  std::unique_ptr<archive, ArchiveWriter> out(archive_write_disk_new());
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  std::uint64_t total = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK)
      return install_error(std::string("the update package cannot be read: ") + archive_error_string(in.get()));
    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name ? raw_name : "";
    auto place = place_of(name);
    if (!place) return std::unexpected(place.error());
    const auto type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry)) return install_error("the update package holds a hard link: \"" + name + "\"");
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return install_error("the update package holds a special file: \"" + name + "\"");
    if (!place->has_value()) continue;
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (!link_stays_inside(**place, target ? target : ""))
        return install_error("the update package holds a link that leads outside its folder: \"" + name + "\"");
    }
    if (type == AE_IFREG) {
      total += static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
      if (total > MAX_INSTALLED_BYTES)
        return install_error("the update package unpacks to more than " + std::to_string(MAX_INSTALLED_BYTES) + " bytes");
    }
    fs::path target = staging;
    for (const auto& part : **place) target /= part;
    archive_entry_set_pathname(entry, target.c_str());
    // Never set-id, and never writable by the group or others: another local user must not be
    // able to replace the program.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & INSTALLED_MODE_MASK);
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
      return install_error("\"" + name + "\" of the update package cannot be written: " + archive_error_string(out.get()));
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
      const int b = archive_read_data_block(in.get(), &block, &size, &offset);
      if (b == ARCHIVE_EOF) break;
      if (b != ARCHIVE_OK)
        return install_error(std::string("the update package cannot be read: ") + archive_error_string(in.get()));
      if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
        return install_error("\"" + name + "\" of the update package cannot be written: " + archive_error_string(out.get()));
    }
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
      return install_error("\"" + name + "\" of the update package cannot be written: " + archive_error_string(out.get()));
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    return install_error(std::string("the update cannot be written: ") + archive_error_string(out.get()));
  struct stat st {};
  const fs::path program = staging / std::string(PROGRAM);
  if (::lstat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0)
    return install_error("the update package holds no program at " + std::string(APP_DIR) + "/" + std::string(PROGRAM));
  return {};
}

// How the installation is laid out now: a folder, or a link to a folder beside it (the
// updater's and `cmake --install`'s form, which one rename replaces on any file system).
struct Layout {
  bool linked = false;
  fs::path home;  // the folder that holds the program
};

Result<Layout> layout_of(const fs::path& installation) {
  struct stat st {};
  if (::lstat(installation.c_str(), &st) != 0)
    return std::unexpected(errno_error(errno, "the installation " + installation.string()));
  if (S_ISDIR(st.st_mode)) return Layout{false, installation};
  std::error_code ec;
  const fs::path target = S_ISLNK(st.st_mode) ? fs::read_symlink(installation, ec) : fs::path();
  const std::string name = target.string();
  if (ec || !name.starts_with(OURS) || name.find('/') != std::string::npos || !fs::is_directory(installation, ec))
    return install_error("the installation " + installation.string() + " is neither a folder nor a link to a folder beside it");
  return Layout{true, installation.parent_path() / name};
}

// Points the installation at the staging folder in one step: a link beside it, renamed over the
// installation's link, or exchanged with the installation's folder. Where the file system cannot
// exchange, a folder is left as it is: any two-step swap would leave a moment without one.
Result<void> switch_to(const fs::path& staging, const fs::path& installation, const Layout& now,
                       const InstallHooks& hooks) {
  const auto failed = [&](int err) {
    return std::unexpected(errno_error(err, "the update cannot be moved into " + installation.string()));
  };
  const fs::path link = staging.string() + ".link";
  if (::symlink(staging.filename().c_str(), link.c_str()) != 0) return failed(errno);
  if (hooks.reached) hooks.reached(InstallStep::linked);
  if (now.linked) {
    if (::rename(link.c_str(), installation.c_str()) != 0) {
      const int err = errno;
      ::unlink(link.c_str());
      return failed(err);
    }
    if (hooks.reached) hooks.reached(InstallStep::switched);
    remove_tree(now.home);
    return {};
  }
  const int exchanged = hooks.exchange_refused ? (errno = EINVAL, -1)
                                               : ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, installation.c_str(),
                                                             RENAME_EXCHANGE);
  if (exchanged != 0) {
    const int err = errno;
    ::unlink(link.c_str());
    if (err == EINVAL || err == ENOSYS)
      return install_error("the file system of " + installation.parent_path().string() +
                           " cannot replace the folder " + installation.string() +
                           " in one step; install Vellumora again with `cmake --install`, which lays it out so that updates can");
    return failed(err);
  }
  // The link's name now holds the old folder.
  if (hooks.reached) hooks.reached(InstallStep::switched);
  remove_tree(link);
  return {};
}

Result<void> remove_leftovers_locked(const fs::path& installation) {
  auto layout = layout_of(installation);
  if (!layout) return std::unexpected(layout.error());
  const std::string live = layout->linked ? layout->home.filename().string() : "";
  std::error_code ec;
  std::vector<fs::path> leftovers;
  for (auto it = fs::directory_iterator(installation.parent_path(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(OURS) && name != live) leftovers.push_back(it->path());
  }
  if (ec) return install_error("the folder " + installation.parent_path().string() + " cannot be read: " + ec.message());
  for (const auto& path : leftovers) remove_tree(path);
  return {};
}

fs::path folder_of(const fs::path& installation) { return fs::absolute(installation).lexically_normal().parent_path(); }

// Where the program was started from and the installation that was, read as the process starts:
// an update moves the running program's folder away.
const fs::path STARTED_PROGRAM = [] {
  std::error_code ec;
  return fs::canonical("/proc/self/exe", ec);
}();

Result<fs::path> find_running_installation() {
  if (STARTED_PROGRAM.empty()) return install_error("the running program cannot be found");
  const fs::path folder = STARTED_PROGRAM.parent_path();
  const auto app = components(APP_DIR);
  // A folder reached through the installation's link stands for the link.
  fs::path installation = folder;
  std::error_code ec;
  const fs::path beside = folder.parent_path() / app.back();
  if (folder.filename().string().starts_with(OURS) && fs::read_symlink(beside, ec) == folder.filename())
    installation = beside;
  auto it = installation.end();
  bool matches = STARTED_PROGRAM.filename() == PROGRAM;
  for (auto part = app.rbegin(); matches && part != app.rend(); ++part)
    if (it == installation.begin() || *--it != *part) matches = false;
  if (!matches)
    return install_error("Vellumora runs from " + folder.string() + ", which is not an installation it can update (<prefix>/" +
                         std::string(APP_DIR) + ")");
  return installation;
}

const Result<fs::path> RUNNING_INSTALLATION = find_running_installation();

}  // namespace

Result<fs::path> running_installation() { return RUNNING_INSTALLATION; }

fs::path program_to_start() {
  if (RUNNING_INSTALLATION) return *RUNNING_INSTALLATION / std::string(PROGRAM);
  return STARTED_PROGRAM;
}

Result<void> check_replaceable(const fs::path& installation) {
  const auto not_yours = [&](std::string why) {
    return install_error("Vellumora at " + installation.string() + " is not yours to replace (" + why +
                         "); update it the way it was installed");
  };
  auto layout = layout_of(installation);
  if (!layout) return std::unexpected(layout.error());
  const fs::path absolute = fs::absolute(installation).lexically_normal();
  const auto under = [&](const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), absolute.begin(), absolute.end()).first == root.end();
  };
  if (under("/usr") && !under("/usr/local")) return not_yours("the system's package manager keeps it");
  struct stat st {};
  for (const fs::path& folder : {absolute, absolute.parent_path()}) {
    if (::stat(folder.c_str(), &st) != 0) return std::unexpected(errno_error(errno, "the installation " + folder.string()));
    if (st.st_uid != ::geteuid()) return not_yours(folder.string() + " belongs to another user");
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return not_yours(folder.string() + " is not writable");
  }
  return {};
}

Result<void> remove_leftovers(const fs::path& installation) {
  FolderLock lock(folder_of(installation));
  if (!lock.held()) return std::unexpected(errno_error(errno, "the folder " + folder_of(installation).string() + " cannot be locked"));
  return remove_leftovers_locked(installation);
}

Result<void> install_package(const VerifiedPackage& package, const fs::path& installation, const InstallHooks& hooks) {
  if (auto ok = check_replaceable(installation); !ok) return ok;
  std::error_code ec;
  // Canonical, so that no link along the staging path trips the extractor's link check.
  const fs::path parent = fs::canonical(folder_of(installation), ec);
  if (ec) return install_error("the installation's folder cannot be resolved: " + ec.message());
  const fs::path target = parent / installation.filename();
  FolderLock lock(parent);
  if (!lock.held()) return std::unexpected(errno_error(errno, "the folder " + parent.string() + " cannot be locked"));
  // What an interrupted or failed install left goes first, so that it never piles up.
  if (auto cleared = remove_leftovers_locked(target); !cleared) return cleared;
  auto layout = layout_of(target);
  if (!layout) return std::unexpected(layout.error());
  std::string pattern = (parent / (std::string(OURS) + "update-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return std::unexpected(errno_error(errno, "a staging folder cannot be made in " + parent.string()));
  StagingFolder staging{fs::path(pattern)};
  if (auto ok = extract(package.file(), staging.path()); !ok) return ok;
  if (::chmod(staging.path().c_str(), 0755) != 0)
    return std::unexpected(errno_error(errno, "the staging folder " + staging.path().string()));
  if (hooks.reached) hooks.reached(InstallStep::unpacked);
  if (auto ok = switch_to(staging.path(), target, *layout, hooks); !ok) return ok;
  staging.keep();
  return {};
}

}  // namespace platform::updater
