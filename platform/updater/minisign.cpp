/*
 * Parses minisign key and signature files into fixed byte arrays and checks a package against them
 * with libsodium's Ed25519. read_signature splits the text into exact lines, decodes each base64
 * line to an exact length and slices the bytes into fields. verify_package then checks, in order,
 * the key id, the signature over the message and the global signature over the signature and
 * trusted comment. The message is the file's BLAKE2b hash for "ED", or the mapped file for "Ed".
 * Only after all three checks pass is the file wrapped in a VerifiedPackage.
 */
#include "platform/updater/minisign.hpp"

#include <sodium.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace platform::updater {
namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

bool sodium_ready() {
  // The static runs sodium_init once, at first use, and caches whether it worked.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Splits into lines on "\n", dropping a "\r" before it; a final line without "\n" counts.
std::vector<std::string_view> lines_of(std::string_view text) {
  // For example, "a\r\nb" gives "a", "b"; "a\n" gives only "a"; "a\n\nb" gives "a", "", "b"; empty
  // text gives no lines.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Standard base64 with padding, and exactly `size` bytes.
bool decode_exact(std::string_view b64, std::uint8_t* out, std::size_t size) {
  std::size_t written = 0;
  const char* end = nullptr;
  // With no ignored characters, padding must be present and nothing else may appear. Text decoding
  // to more than size bytes does not fit and fails, and less fails the written check.
  if (sodium_base642bin(out, size, b64.data(), b64.size(), nullptr, &written, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  return written == size && end == b64.data() + b64.size();
}

// The lines of a minisign file that has `count` of them, the first an untrusted comment.
Result<std::vector<std::string_view>> minisign_lines(std::string_view text, std::size_t count,
                                                     const std::string& malformed, const char* shape) {
  if (!sodium_ready()) return fail("the cryptography library cannot start", "updater");
  auto lines = lines_of(text);
  // The count is exact, so a key file ending in "\n\n" has three lines and is refused.
  if (lines.size() != count) return fail(malformed + shape, "updater");
  if (!lines[0].starts_with(UNTRUSTED_PREFIX))
    return fail(malformed + "the first line is not an untrusted comment", "updater");
  return lines;
}

}  // namespace

Result<PublicKey> read_public_key_file(std::string_view text) {
  const std::string prefix = "the update key is malformed: ";
  const auto malformed = [&](const char* what) { return fail(prefix + what, "updater"); };
  auto read = minisign_lines(text, 2, prefix, "a minisign public key has two lines");
  if (!read) return std::unexpected(read.error());
  const auto& lines = *read;
  // The layout is two algorithm bytes, an 8-byte key id, then the 32-byte key.
  std::array<std::uint8_t, 42> raw{};
  if (!decode_exact(lines[1], raw.data(), raw.size()))
    return malformed("the key line is not the base64 text of 42 bytes");
  // Only "Ed" is a key algorithm; the prehashed "ED" exists for signatures alone.
  if (raw[0] != 'E' || raw[1] != 'd') return malformed("the key is not an Ed25519 key");
  PublicKey key;
  std::copy_n(raw.begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw.begin() + 10, 32, key.key.begin());
  return key;
}

Result<PublicKey> read_public_key_setting(std::string_view base64_of_file) {
  if (!sodium_ready()) return fail("the cryptography library cannot start", "updater");
  // A buffer as long as the text always has room, since base64 decodes to fewer bytes than it has
  // characters.
  std::string file(base64_of_file.size(), '\0');
  std::size_t written = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), base64_of_file.data(),
                        base64_of_file.size(), nullptr, &written, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64_of_file.data() + base64_of_file.size())
    return fail("the update key is malformed: the setting is not base64 text", "updater");
  // The decoded file is then read like the key file itself, including its line and comment checks.
  file.resize(written);
  return read_public_key_file(file);
}

Result<Signature> read_signature(std::string_view text) {
  const std::string prefix = "the update package signature is malformed: ";
  const auto malformed = [&](const char* what) { return fail(prefix + what, "updater"); };
  auto read = minisign_lines(text, 4, prefix, "a minisign signature has four lines");
  if (!read) return std::unexpected(read.error());
  const auto& lines = *read;
  // 74 bytes: two algorithm bytes, an 8-byte key id and the 64-byte signature.
  std::array<std::uint8_t, 74> raw{};
  if (!decode_exact(lines[1], raw.data(), raw.size()))
    return malformed("the signature line is not the base64 text of 74 bytes");
  Signature sig;
  if (raw[0] == 'E' && raw[1] == 'D') sig.prehashed = true;
  else if (!(raw[0] == 'E' && raw[1] == 'd')) return malformed("the signature algorithm is neither \"Ed\" nor \"ED\"");
  std::copy_n(raw.begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw.begin() + 10, 64, sig.signature.begin());
  if (!lines[2].starts_with(TRUSTED_PREFIX)) return malformed("the third line is not a trusted comment");
  // The comment is stored without its prefix, and that is the text the global signature covers.
  sig.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
  if (!decode_exact(lines[3], sig.global_signature.data(), sig.global_signature.size()))
    return malformed("the global signature line is not the base64 text of 64 bytes");
  return sig;
}

namespace {

// The file's bytes, mapped rather than read: the legacy signature covers them all at once.
class Mapping {
 public:
  // The length is the byte count the package file counted while appending. An empty file is never
  // mapped, so ok() holds and data() is null.
  explicit Mapping(const PackageFile& file) : size_(static_cast<std::size_t>(file.size())) {
    if (size_ > 0) data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.fd(), 0);
  }
  ~Mapping() {
    // Unmapping happens only when mmap succeeded; an empty or failed mapping still holds
    // MAP_FAILED.
    if (data_ != MAP_FAILED) ::munmap(data_, size_);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  bool ok() const { return size_ == 0 || data_ != MAP_FAILED; }
  const std::uint8_t* data() const { return data_ == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(data_); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  void* data_ = MAP_FAILED;
};

}  // namespace

Result<VerifiedPackage> verify_package(PackageFile file, std::string_view signature_text, const PublicKey& key) {
  auto sig = read_signature(signature_text);
  if (!sig) return std::unexpected(sig.error());
  // A foreign key id fails here, before any signature is checked.
  if (sig->key_id != key.key_id)
    return fail("update package signature was made with another key, not the update key", "updater");

  const std::array<std::uint8_t, 64> hash = file.hash();
  std::optional<Mapping> bytes;
  // For "ED" the message is the 64-byte hash. The branch below replaces it with the file's bytes
  // for "Ed".
  const std::uint8_t* message = hash.data();
  std::size_t message_size = hash.size();
  if (!sig->prehashed) {
    bytes.emplace(file);
    // errno is still the one mmap set, since nothing runs between the two.
    if (!bytes->ok()) return std::unexpected(errno_error(errno, "the update package cannot be read back"));
    message = bytes->data();
    message_size = bytes->size();
  }
  if (crypto_sign_verify_detached(sig->signature.data(), message, message_size, key.key.data()) != 0)
    return fail("update package signature does not match the update key", "updater");

  std::vector<std::uint8_t> global(sig->signature.begin(), sig->signature.end());
  // A 64-byte signature and a 30-byte comment give a 94-byte message.
  global.insert(global.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
  if (crypto_sign_verify_detached(sig->global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    return fail("the trusted comment of the update package signature does not match the update key", "updater");
  // On every failure above, the file is destroyed with the returned error and its descriptor
  // closed.
  return VerifiedPackage(std::move(file), std::move(sig->trusted_comment));
}

}  // namespace platform::updater
