#pragma once
// Installing a verified package over the installation that runs.
//
// An installation is the folder <prefix>/lib/vellumora holding the program and its files;
// <prefix>/bin/vellumora is a relative symbolic link to the program in it, and the desktop
// file names <prefix>/bin/vellumora, so launchers and the URL scheme follow an update. The
// package is a .tar.gz of an install tree (bin/, lib/vellumora/, share/); only its
// lib/vellumora/ part is installed, into a staging folder beside the installation, and then
// swapped with the installation in one rename.
#include <cstdint>
#include <filesystem>

#include "platform/core/error.hpp"
#include "platform/updater/minisign.hpp"

namespace platform::updater {

inline constexpr std::uint64_t MAX_INSTALLED_BYTES = std::uint64_t{4} << 30;

// The installation the running program belongs to: the folder of /proc/self/exe (links
// resolved), when it is <prefix>/lib/vellumora; otherwise a failure saying so.
Result<std::filesystem::path> running_installation();

// The installation is the user's to replace when it is not under /usr (outside /usr/local:
// that is the system's package manager's) and both it and the folder holding it are owned by
// the effective user and writable by them. Ownership makes the rule hold for root too, for
// whom permission bits do not stop writes.
Result<void> check_replaceable(const std::filesystem::path& installation);

// Replaces `installation` with the package's lib/vellumora/ tree, file modes kept (less the
// set-id bits). Refuses a package with an absolute path, a "..", a link that leads outside the
// installation, a hard link, a special file, or without its program. Any failure leaves the
// old installation as it was and no staging folder behind.
Result<void> install_package(const VerifiedPackage& package, const std::filesystem::path& installation);

}  // namespace platform::updater
