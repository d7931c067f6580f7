#pragma once
// An update package on its way from the server to the installation: a file beside the
// installation, on its disk rather than in memory, hashed as it is written.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/core/error.hpp"

namespace platform::updater {

class PackageFile {
 public:
  // The file's name is removed as soon as it is made: only the descriptor reaches its bytes, and
  // nothing of it outlives the process, however that ends.
  static Result<PackageFile> create(const std::filesystem::path& folder);

  PackageFile(PackageFile&&) noexcept;
  PackageFile& operator=(PackageFile&&) noexcept;
  ~PackageFile();

  Result<void> append(std::span<const std::uint8_t> bytes);
  std::uint64_t size() const { return size_; }
  int fd() const { return fd_; }
  // The BLAKE2b-512 hash of everything appended so far.
  std::array<std::uint8_t, 64> hash() const;

 private:
  struct HashState;
  PackageFile(int fd, std::unique_ptr<HashState> hash);
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::unique_ptr<HashState> hash_;
};

}  // namespace platform::updater
