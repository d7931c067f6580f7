// Verification against key pairs and signatures made by the minisign command itself.
#include <gtest/gtest.h>

#include <memory>

#include "platform/updater/minisign.hpp"
#include "tests/platform/updater/test_support.hpp"

namespace platform::updater {
namespace {

using namespace updater_test;

// Each test signs this one shared package file in place, so every signature covers the same 17
// bytes "the package bytes". Verification then runs against a fresh package file holding those
// bytes.
class Minisign : public KeyedSuite {
 protected:
  // The base must run first: it creates dir_, whose path package_file() builds on.
  static void SetUpTestSuite() {
    KeyedSuite::SetUpTestSuite();
    write_file(package_file(), "the package bytes");
  }
  static fs::path package_file() { return dir_->path() / "package.tar.gz"; }
  // Reads the key from its setting form, the base64 of the public-key file, which is the form the
  // updater is given.
  static PublicKey update_key() { return *read_public_key_setting(update_key_.setting()); }
};

TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesByTheKey) {
  // Runs once with the default prehashed signature and once with -l. The prehashed flag that
  // read_signature reports must be the opposite of legacy.
  for (bool legacy : {false, true}) {
    const std::string sig = sign(update_key_, package_file(), legacy, "release 0.1.8");
    ASSERT_EQ(read_signature(sig)->prehashed, !legacy);
    // The signature is checked against a separate package file holding equal bytes, so only the
    // content links the two, not the path.
    auto verified = verify_package(package_file_of(bytes_of("the package bytes")), sig, update_key());
    ASSERT_TRUE(verified) << verified.error().message;
    EXPECT_EQ(contents_of(verified->file()), bytes_of("the package bytes"));
    EXPECT_EQ(verified->trusted_comment(), "release 0.1.8");
  }
  // The file form and the setting form of the key are the same key.
  auto from_file = read_public_key_file(update_key_.public_text());
  ASSERT_TRUE(from_file);
  EXPECT_EQ(from_file->key, update_key().key);
}

TEST_F(Minisign, RefusesWhatTheKeyDidNotSign) {
  const std::string good = sign(update_key_, package_file());
  const std::string by_other = sign(other_key_, package_file());
  const std::string legacy = sign(update_key_, package_file(), true);
  std::string tampered_comment = good;
  // 18 is the length of "\ntrusted comment: ". The replace therefore overwrites the first four
  // characters of the comment text while the global signature that covers it stays as it was.
  tampered_comment.replace(tampered_comment.find("\ntrusted comment: ") + 18, 4, "evil");
  // Another key whose id is forged to look like the update key's.
  PublicKey impostor = *read_public_key_file(other_key_.public_text());
  // With the key id copied, the id check passes, so the refusal must come from the signature
  // itself.
  impostor.key_id = update_key().key_id;

  // In each case a package body, a signature text and a key are paired with a fragment the error
  // message must contain. The tampered packages differ from the signed bytes by one character: an
  // appended '!' or a capital T.
  const struct {
    const char* what;
    std::string package;
    std::string signature;
    PublicKey key;
    const char* expected;
  } cases[] = {
      {"tampered package", "the package bytes!", good, update_key(), "does not match the update key"},
      {"tampered legacy package", "The package bytes", legacy, update_key(), "does not match the update key"},
      {"another key", "the package bytes", by_other, update_key(), "another key"},
      {"forged key id", "the package bytes", good, impostor, "does not match the update key"},
      {"tampered trusted comment", "the package bytes", tampered_comment, update_key(),
       "trusted comment of the update package signature does not match"},
  };
  for (const auto& c : cases) {
    auto result = verify_package(package_file_of(bytes_of(c.package)), c.signature, c.key);
    ASSERT_FALSE(result) << c.what;
    // Only a fragment of the message is compared, and the full message is printed if it is
    // missing.
    EXPECT_NE(result.error().message.find(c.expected), std::string::npos) << c.what << ": " << result.error().message;
  }
}

TEST_F(Minisign, NamesAMalformedSignatureOrKey) {
  const std::string good = sign(update_key_, package_file());
  // Returns line n of the signature, counting from zero, without its newline; each loop step moves
  // past one newline. For n = 2 it skips two newlines and returns the trusted-comment line.
  const auto line = [&](int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) start = good.find('\n', start) + 1;
    return good.substr(start, good.find('\n', start) - start);
  };
  std::string crlf;
  // Rebuilds all four lines with CRLF endings, which read_signature must accept just as it accepts
  // a missing final newline.
  for (int i = 0; i < 4; ++i) crlf += line(i) + "\r\n";
  EXPECT_TRUE(read_signature(crlf));
  EXPECT_TRUE(read_signature(good.substr(0, good.size() - 1)));  // no final newline

  std::string unknown_algorithm = line(1);
  unknown_algorithm[1] = 'X';  // "RU..." / "RW..." decode to "E?"; change the second byte's bits
  // Each malformed text is paired with the words that must name its problem. The cases are: a line
  // count other than four, a first line without its prefix, and a signature line four characters
  // short or with '!' appended, so it no longer decodes to 74 bytes. The rest are an unknown
  // algorithm, a third line without its trusted-comment prefix, and a global signature cut to 40
  // characters.
  const std::pair<std::string, std::string> bad_signatures[] = {
      {"", "four lines"},
      {line(0) + "\n" + line(1) + "\n" + line(2) + "\n", "four lines"},
      {good + "extra\n", "four lines"},
      {"comment\n" + line(1) + "\n" + line(2) + "\n" + line(3) + "\n", "untrusted comment"},
      {line(0) + "\n" + line(1).substr(4) + "\n" + line(2) + "\n" + line(3) + "\n", "74 bytes"},
      {line(0) + "\n" + line(1) + "!\n" + line(2) + "\n" + line(3) + "\n", "74 bytes"},
      {line(0) + "\n" + unknown_algorithm + "\n" + line(2) + "\n" + line(3) + "\n", "neither \"Ed\" nor \"ED\""},
      {line(0) + "\n" + line(1) + "\ncomment: x\n" + line(3) + "\n", "trusted comment"},
      {line(0) + "\n" + line(1) + "\n" + line(2) + "\n" + line(3).substr(0, 40) + "\n", "global signature"},
  };
  for (const auto& [text, expected] : bad_signatures) {
    auto result = read_signature(text);
    ASSERT_FALSE(result) << text;
    EXPECT_NE(result.error().message.find("signature is malformed: " ), std::string::npos) << result.error().message;
    EXPECT_NE(result.error().message.find(expected), std::string::npos) << text << " → " << result.error().message;
    // Every text that read_signature refuses must also make verify_package fail.
    EXPECT_FALSE(verify_package(package_file_of(bytes_of("the package bytes")), text, update_key()));
  }

  const std::string pub = update_key_.public_text();
  // Takes the 56 characters after the first newline, which is the base64 key line of the
  // public-key file.
  const std::string key_line = pub.substr(pub.find('\n') + 1, 56);
  // The texts to refuse are: empty text, a key line with no comment line, a key line cut to 52
  // characters, and the signature's second or fourth line in place of a key.
  for (const std::string& bad : {std::string(), key_line, "untrusted comment: k\n" + key_line.substr(0, 52),
                                 "untrusted comment: k\n" + line(1), "untrusted comment: k\n" + line(3)}) {
    auto result = read_public_key_file(bad);
    ASSERT_FALSE(result) << bad;
    EXPECT_TRUE(result.error().message.starts_with("the update key is malformed: ")) << result.error().message;
  }
  // The setting form is refused when its text is not base64.
  EXPECT_FALSE(read_public_key_setting("not base64!"));
}

}  // namespace
}  // namespace platform::updater
