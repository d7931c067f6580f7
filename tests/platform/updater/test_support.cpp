/*
 * Implements the shared updater-test helpers: temporary folders, whole-file reads and writes,
 * package files, minisign keys and signatures, and gzip-compressed tar archives. Key pairs and
 * signatures come from running the minisign command through the process runner; run_minisign
 * throws when the command cannot start or exits unsuccessfully, so a test stops with minisign's
 * output in the message. Package files are made with the updater's own PackageFile and read back
 * through its descriptor. Archives are built wholly in memory with libarchive, and make_package
 * uses them to build a small installation tree.
 */
#include "tests/platform/updater/test_support.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/process/run.hpp"

namespace updater_test {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vellumora-updater-XXXXXX").string();
  // mkdtemp replaces the six X's in the buffer itself, so after success the pattern string holds
  // the new folder's path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Removal errors go into this code and are dropped, so the destructor never throws.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, std::string_view text, mode_t mode) {
  // Parent folders are created first. The temporary ofstream is flushed and closed at the end of
  // its statement, before permissions are set, so the mode applies to the finished file.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, static_cast<fs::perms>(mode));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

platform::updater::PackageFile package_file_of(const std::vector<std::uint8_t>& bytes, const fs::path& folder) {
  auto file = platform::updater::PackageFile::create(folder);
  // The helper throws rather than returning an error, so tests can call it inline. The created
  // file is then moved out of its result wrapper.
  if (!file || !file->append(bytes)) throw std::runtime_error("cannot make a package file");
  return std::move(*file);
}

std::vector<std::uint8_t> contents_of(const platform::updater::PackageFile& file) {
  // pread reads from offset zero without moving the file's own position. A short read throws
  // instead of returning partial bytes.
  std::vector<std::uint8_t> bytes(file.size());
  if (::pread(file.fd(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot read a package file");
  return bytes;
}

namespace {

void run_minisign(std::vector<std::string> args) {
  platform::process::RunOptions options;
  options.program = "minisign";
  options.args = std::move(args);
  auto done = platform::process::run(options);
  // There are two distinct failures: the program could not be started at all, or it ran and exited
  // unsuccessfully. In the second case its standard output and error are joined into the message.
  if (!done) throw std::runtime_error("minisign cannot run: " + done.error().error.message);
  if (!done->exit.success())
    throw std::runtime_error("minisign failed: " + std::string(done->out.begin(), done->out.end()) +
                             std::string(done->err.begin(), done->err.end()));
}

}  // namespace

std::string KeyPair::setting() const {
  const std::string file = public_text();
  // ENCODED_LEN includes room for the terminating NUL, so the buffer is one character longer than
  // the encoding. Resizing at the first NUL trims that byte off.
  std::string b64(sodium_base64_ENCODED_LEN(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  b64.resize(b64.find('\0'));
  return b64;
}

KeyPair make_key_pair(const fs::path& dir, const std::string& name) {
  KeyPair key{dir / (name + ".pub"), dir / (name + ".key")};
  // -G generates a key pair, -W skips the password and -f overwrites existing key files, with the
  // public and secret files placed where KeyPair says.
  run_minisign({"-G", "-W", "-f", "-p", key.public_file.string(), "-s", key.secret_file.string()});
  return key;
}

std::string sign(const KeyPair& key, const fs::path& file, bool legacy, const std::string& trusted_comment) {
  // The signature goes beside the signed file as its name plus ".minisig" and is overwritten on
  // every call. -t sets the trusted comment and -l selects the legacy form.
  const fs::path sig = file.string() + ".minisig";
  std::vector<std::string> args{"-S", "-s", key.secret_file.string(), "-m", file.string(), "-x", sig.string(),
                                "-t", trusted_comment};
  if (legacy) args.push_back("-l");
  run_minisign(std::move(args));
  return read_file(sig);
}

std::vector<std::uint8_t> make_tar_gz(const std::vector<TarEntry>& entries) {
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  // The archive is written into a fixed one-MiB buffer, and used receives the count of bytes
  // written. The vector is cut to that count only after closing, because closing flushes the gzip
  // trailer.
  std::vector<std::uint8_t> out(1 << 20);
  size_t used = 0;
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_perm(entry, e.mode);
    // Only the default case gives an entry a size. For links, content is the target rather than
    // data: a hard link is written as a regular-file entry that names its target.
    switch (e.type) {
      case 'd': archive_entry_set_filetype(entry, AE_IFDIR); break;
      case 'l':
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
      case 'h':
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.c_str());
        break;
      case 'p': archive_entry_set_filetype(entry, AE_IFIFO); break;
      default:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
    }
    archive_write_header(a, entry);
    // Data follows the header only for type 'f', which is why other types carry no size.
    if (e.type == 'f') archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

std::vector<std::uint8_t> make_package(const std::string& version) {
  // The tree mixes a link from bin up into lib, a link back out of data, a folder entry, an
  // executable, a private 0600 file and a default 0644 file. Any extraction has to cope with each
  // of these cases.
  return make_tar_gz({
      {"./bin/vellumora", 'l', "../lib/vellumora/vellumora"},
      {"./lib/vellumora/", 'd', "", 0755},
      {"./lib/vellumora/vellumora", 'f', "#!/bin/sh\necho \"vellumora " + version + "\"\n", 0755},
      {"./lib/vellumora/data/notes.txt", 'f', "notes of " + version, 0600},
      {"./lib/vellumora/current", 'l', "data/notes.txt"},
      {"./lib/vellumora/data/program", 'l', "../vellumora"},
      {"./share/applications/app.vellumora.wharvel.desktop", 'f', "[Desktop Entry]\n"},
  });
}

}  // namespace updater_test
