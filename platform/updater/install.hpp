#pragma once
// Installing a verified package over the installation that runs.
//
// An installation is <prefix>/lib/vellumora: a link to a folder beside it that holds the program
// and its files (as `cmake --install` lays it out), or such a folder itself (as unpacking a
// release package does). <prefix>/bin/vellumora is a relative symbolic link to the program in
// it, and the desktop file names <prefix>/bin/vellumora, so launchers and the URL scheme follow
// an update. The package is a .tar.gz of an install tree (bin/, lib/vellumora/, share/); only
// its lib/vellumora/ part is installed, into a new folder beside the installation, and the
// installation then points at it in one rename: at every instant the old or the new version is
// installed. Every name the updater makes there begins with ".vellumora-".
#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/core/error.hpp"
#include "platform/updater/minisign.hpp"

namespace platform::updater {

inline constexpr std::uint64_t MAX_INSTALLED_BYTES = std::uint64_t{4} << 30;

// The installation the running program belongs to: the folder of the program as the process
// started (links resolved), when that is <prefix>/lib/vellumora or the folder its link leads to;
// otherwise a failure saying so. Read once, at start, so an update does not change it.
Result<std::filesystem::path> running_installation();

// The program a restart starts: the running installation's program, which is the version the
// installation holds now; outside an installation, the file this process started from.
std::filesystem::path program_to_start();

// The installation is the user's to replace when it is not under /usr (outside /usr/local:
// that is the system's package manager's) and both it and the folder holding it are owned by
// the effective user and writable by them. Ownership makes the rule hold for root too, for
// whom permission bits do not stop writes.
Result<void> check_replaceable(const std::filesystem::path& installation);

// Removes what interrupted or failed installs left beside the installation: every name the
// updater makes there, except the folder the installation's link leads to.
Result<void> remove_leftovers(const std::filesystem::path& installation);

// Test seams: `reached` runs after each step that changes the disk (a test may end the process
// there), and `exchange_refused` plays a file system without RENAME_EXCHANGE.
enum class InstallStep { unpacked, linked, switched };
struct InstallHooks {
  std::function<void(InstallStep)> reached;
  bool exchange_refused = false;
};

// Replaces `installation` with the package's lib/vellumora/ tree, file modes kept less the
// set-id bits and the group's and others' write bits. Refuses a package with an absolute path, a
// "..", a link that leads outside the installation, a hard link, a special file, or without its
// program. Any failure leaves the old installation as it was and no staging folder behind; what
// an interrupted install left is removed first.
Result<void> install_package(const VerifiedPackage& package, const std::filesystem::path& installation,
                             const InstallHooks& hooks = {});

}  // namespace platform::updater
