#pragma once
// minisign public keys and signature files, and verification of a package against them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/updater/package_file.hpp"

namespace platform::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};  // Ed25519
};

struct Signature {
  bool prehashed = false;  // "ED": over the BLAKE2b-512 hash of the file; "Ed": over the file
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature || trusted comment
};

// The two-line public-key file ("untrusted comment: ...", then the base64 key line).
Result<PublicKey> read_public_key_file(std::string_view text);
// The build setting: the base64 text of that file.
Result<PublicKey> read_public_key_setting(std::string_view base64_of_file);

// The four-line signature file. Lines end in "\n" or "\r\n"; the last may end without one.
Result<Signature> read_signature(std::string_view text);

// A package whose bytes matched a signature by the update key. Only `verify_package` makes one,
// so whatever takes a VerifiedPackage can only be handed verified bytes.
class VerifiedPackage {
 public:
  const PackageFile& file() const { return file_; }
  const std::string& trusted_comment() const { return trusted_comment_; }

 private:
  friend Result<VerifiedPackage> verify_package(PackageFile, std::string_view, const PublicKey&);
  VerifiedPackage(PackageFile file, std::string comment) : file_(std::move(file)), trusted_comment_(std::move(comment)) {}
  PackageFile file_;
  std::string trusted_comment_;
};

// Checks the key id, the signature over the file's hash (or, for the legacy algorithm, its
// bytes) and the global signature over the trusted comment. On any failure the file is dropped
// with the failure.
Result<VerifiedPackage> verify_package(PackageFile file, std::string_view signature_text, const PublicKey& key);

}  // namespace platform::updater
