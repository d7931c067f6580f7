#include "platform/updater/install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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

// Removes whatever is at its path when it goes: the new tree before the swap, the old after.
class StagingFolder {
 public:
  explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
  ~StagingFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Result<void> extract(std::span<const std::uint8_t> bytes, const fs::path& staging) {
  std::unique_ptr<archive, ArchiveReader> in(archive_read_new());
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  if (archive_read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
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
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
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

// One atomic exchange where the file system has it; else two renames, undone if the second fails.
Result<void> swap_into_place(const fs::path& staging, const fs::path& installation) {
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, installation.c_str(), RENAME_EXCHANGE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS)
    return std::unexpected(errno_error(errno, "the update cannot be moved into " + installation.string()));
  const fs::path aside = staging.string() + ".old";
  if (::rename(installation.c_str(), aside.c_str()) != 0)
    return std::unexpected(errno_error(errno, "the update cannot be moved into " + installation.string()));
  if (::rename(staging.c_str(), installation.c_str()) != 0) {
    const int err = errno;
    ::rename(aside.c_str(), installation.c_str());
    return std::unexpected(errno_error(err, "the update cannot be moved into " + installation.string()));
  }
  ::rename(aside.c_str(), staging.c_str());
  return {};
}

}  // namespace

Result<fs::path> running_installation() {
  std::error_code ec;
  const fs::path program = fs::canonical("/proc/self/exe", ec);
  if (ec) return install_error("the running program cannot be found: " + ec.message());
  const fs::path folder = program.parent_path();
  const auto app = components(APP_DIR);
  auto it = folder.end();
  bool matches = program.filename() == PROGRAM;
  for (auto part = app.rbegin(); matches && part != app.rend(); ++part) {
    if (it == folder.begin() || *--it != *part) matches = false;
  }
  if (!matches)
    return install_error("Vellumora runs from " + folder.string() + ", which is not an installation it can update (<prefix>/" +
                         std::string(APP_DIR) + ")");
  return folder;
}

Result<void> check_replaceable(const fs::path& installation) {
  const auto not_yours = [&](std::string why) {
    return install_error("Vellumora at " + installation.string() + " is not yours to replace (" + why +
                         "); update it the way it was installed");
  };
  struct stat st {};
  if (::lstat(installation.c_str(), &st) != 0) return std::unexpected(errno_error(errno, "the installation " + installation.string()));
  if (!S_ISDIR(st.st_mode)) return install_error("the installation " + installation.string() + " is not a folder");
  const fs::path absolute = fs::absolute(installation).lexically_normal();
  const auto under = [&](const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), absolute.begin(), absolute.end()).first == root.end();
  };
  if (under("/usr") && !under("/usr/local")) return not_yours("the system's package manager keeps it");
  for (const fs::path& folder : {absolute, absolute.parent_path()}) {
    if (::stat(folder.c_str(), &st) != 0) return std::unexpected(errno_error(errno, "the installation " + folder.string()));
    if (st.st_uid != ::geteuid()) return not_yours(folder.string() + " belongs to another user");
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return not_yours(folder.string() + " is not writable");
  }
  return {};
}

Result<void> install_package(const VerifiedPackage& package, const fs::path& installation) {
  if (auto ok = check_replaceable(installation); !ok) return ok;
  std::error_code ec;
  // Canonical, so that no link along the staging path trips the extractor's link check.
  const fs::path parent = fs::canonical(fs::absolute(installation).lexically_normal().parent_path(), ec);
  if (ec) return install_error("the installation's folder cannot be resolved: " + ec.message());
  std::string pattern = (parent / ".vellumora-update-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return std::unexpected(errno_error(errno, "a staging folder cannot be made in " + parent.string()));
  StagingFolder staging{fs::path(pattern)};
  if (auto ok = extract(package.bytes(), staging.path()); !ok) return ok;
  if (::chmod(staging.path().c_str(), 0755) != 0)
    return std::unexpected(errno_error(errno, "the staging folder " + staging.path().string()));
  return swap_into_place(staging.path(), installation);
}

}  // namespace platform::updater
