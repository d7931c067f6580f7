/*
 * A move-only owner of an unnamed download file beside the installation. It hashes every appended
 * byte with BLAKE2b-512 so the hash is ready as soon as the download ends. create makes and
 * unlinks the file and starts the hash; append hashes, then writes until every byte lands; hash
 * finishes a copy of the state, so appending may continue.
 */
#include "platform/updater/package_file.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace platform::updater {

// Wrapping the libsodium state here keeps sodium.h out of the header.
struct PackageFile::HashState {
  crypto_generichash_state state;
};

PackageFile::PackageFile(int fd, std::unique_ptr<HashState> hash) : fd_(fd), hash_(std::move(hash)) {}

PackageFile::PackageFile(PackageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), hash_(std::move(other.hash_)) {}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
  if (this != &other) {
    // The descriptor this object held is closed before it takes the other's, or it would stay
    // open.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    hash_ = std::move(other.hash_);
  }
  return *this;
}

PackageFile::~PackageFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<PackageFile> PackageFile::create(const std::filesystem::path& folder) {
  if (sodium_init() < 0) return fail("the cryptography library cannot start", "updater");
  // The name begins like everything else the updater leaves beside an installation, so that a
  // name left by a crash in the instant before its removal is cleared as a leftover.
  std::string name = (folder / ".vellumora-download-XXXXXX").string();
  // O_CLOEXEC keeps the descriptor out of any program this process starts.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_error(errno, "the update package cannot be stored in " + folder.string()));
  ::unlink(name.c_str());
  auto hash = std::make_unique<HashState>();
  // No key, and a 64-byte digest, matching what hash() returns.
  crypto_generichash_init(&hash->state, nullptr, 0, crypto_generichash_BYTES_MAX);
  return PackageFile(fd, std::move(hash));
}

Result<void> PackageFile::append(std::span<const std::uint8_t> bytes) {
  crypto_generichash_update(&hash_->state, bytes.data(), bytes.size());
  while (!bytes.empty()) {
    // A short write is continued from where it stopped, and an interrupted one is retried. size_
    // counts only bytes actually written.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno_error(errno, "the update package cannot be stored"));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::array<std::uint8_t, 64> PackageFile::hash() const {
  // Finishing a copy leaves the running state untouched for later appends.
  crypto_generichash_state copy = hash_->state;  // the state stays open for further bytes
  std::array<std::uint8_t, 64> out{};
  crypto_generichash_final(&copy, out.data(), out.size());
  return out;
}

}  // namespace platform::updater
