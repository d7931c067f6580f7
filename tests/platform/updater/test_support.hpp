#pragma once
// What the updater tests share: temporary folders, files, key pairs made with the minisign
// command, and .tar.gz packages built in memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/updater/package_file.hpp"

namespace updater_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, std::string_view text, mode_t mode = 0644);
std::string read_file(const fs::path& path);
std::vector<std::uint8_t> bytes_of(std::string_view text);

// A package file holding `bytes`, as a download leaves it (in the system's temporary folder
// unless told otherwise), and what a package file holds.
platform::updater::PackageFile package_file_of(const std::vector<std::uint8_t>& bytes,
                                               const fs::path& folder = fs::temp_directory_path());
std::vector<std::uint8_t> contents_of(const platform::updater::PackageFile& file);

// A minisign key pair without a password, made in `dir`.
struct KeyPair {
  fs::path public_file, secret_file;
  std::string public_text() const { return read_file(public_file); }
  std::string setting() const;  // base64 of the public-key file, as the build setting holds it
};
KeyPair make_key_pair(const fs::path& dir, const std::string& name);

// The text of the signature file of `file`: prehashed, or with `legacy` the "Ed" algorithm.
std::string sign(const KeyPair& key, const fs::path& file, bool legacy = false,
                 const std::string& trusted_comment = "vellumora test package");

struct TarEntry {
  std::string path;
  char type = 'f';  // 'f' file, 'd' folder, 'l' symbolic link, 'h' hard link, 'p' fifo
  std::string content;  // file contents, or the link target
  mode_t mode = 0644;
};
std::vector<std::uint8_t> make_tar_gz(const std::vector<TarEntry>& entries);

// A package of the install tree whose program prints `version`.
std::vector<std::uint8_t> make_package(const std::string& version);

// A suite with a folder of its own and two key pairs, "update" and "other", made once.
class KeyedSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    update_key_ = make_key_pair(dir_->path(), "update");
    other_key_ = make_key_pair(dir_->path(), "other");
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static inline std::unique_ptr<TempDir> dir_;
  static inline KeyPair update_key_, other_key_;
};

}  // namespace updater_test
