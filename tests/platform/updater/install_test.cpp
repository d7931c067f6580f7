// Installing verified packages into test installations laid out as `cmake --install` makes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "platform/process/run.hpp"
#include "platform/updater/install.hpp"
#include "tests/platform/updater/test_support.hpp"

namespace platform::updater {
namespace {

using namespace updater_test;

class Install : public KeyedSuite {
 protected:
  // <prefix>/lib/vellumora with version 0.1.7, and <prefix>/bin/vellumora linking to it.
  void SetUp() override {
    write_file(app() / "vellumora", "#!/bin/sh\necho \"vellumora 0.1.7\"\n", 0755);
    write_file(app() / "old-only.txt", "left from 0.1.7");
    fs::create_directories(prefix() / "bin");
    fs::create_symlink("../lib/vellumora/vellumora", prefix() / "bin/vellumora");
  }
  fs::path prefix() const { return root_.path() / "prefix"; }
  fs::path app() const { return prefix() / "lib/vellumora"; }

  static VerifiedPackage verified(const std::vector<std::uint8_t>& bytes) {
    const fs::path file = dir_->path() / "package.tar.gz";
    write_file(file, std::string(bytes.begin(), bytes.end()));
    return *verify_package(bytes, sign(update_key_, file), *read_public_key_setting(update_key_.setting()));
  }
  std::string run_installed() const {
    process::RunOptions options;
    options.program = (prefix() / "bin/vellumora").string();
    auto done = process::run(options);
    return done && done->exit.success() ? std::string(done->out.begin(), done->out.end()) : "did not run";
  }
  // Nothing but the installation itself beside it: no staging folder left over.
  std::vector<std::string> beside_installation() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(app().parent_path())) names.push_back(entry.path().filename());
    return names;
  }

  TempDir root_;
};

TEST_F(Install, ReplacesAWritableInstallationWithTheNewVersion) {
  ASSERT_TRUE(check_replaceable(app()));
  auto done = install_package(verified(make_package("0.1.8")), app());
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(run_installed(), "vellumora 0.1.8\n");
  EXPECT_FALSE(fs::exists(app() / "old-only.txt"));
  EXPECT_EQ(read_file(app() / "current"), "notes of 0.1.8");
  EXPECT_EQ(fs::read_symlink(app() / "data/program"), "../vellumora");
  EXPECT_EQ(fs::status(app() / "data/notes.txt").permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_EQ(fs::status(app()).permissions() & fs::perms::all, fs::perms(0755));
  // Only the application folder is replaced: the package's bin/ and share/ stay out.
  EXPECT_FALSE(fs::exists(prefix() / "share"));
  EXPECT_EQ(beside_installation(), std::vector<std::string>{"vellumora"});
}

TEST_F(Install, LeavesAnInstallationOfAnotherUserUntouched) {
  // Root may write anywhere, so ownership, not permission bits, marks the installation as not ours.
  if (::geteuid() == 0)
    ASSERT_EQ(::chown(app().parent_path().c_str(), 65534, 65534), 0);
  else
    fs::permissions(app().parent_path(), fs::perms(0555));
  auto done = install_package(verified(make_package("0.1.8")), app());
  fs::permissions(app().parent_path(), fs::perms(0755));
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().message.find("is not yours to replace"), std::string::npos) << done.error().message;
  EXPECT_EQ(run_installed(), "vellumora 0.1.7\n");
  EXPECT_TRUE(fs::exists(app() / "old-only.txt"));
  EXPECT_EQ(beside_installation(), std::vector<std::string>{"vellumora"});
}

TEST_F(Install, RefusesASystemInstallation) {
  auto result = check_replaceable("/usr/lib");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("package manager"), std::string::npos) << result.error().message;
}

TEST_F(Install, RefusesUnsafeOrIncompletePackagesAndKeepsTheOldVersion) {
  const TarEntry program{"lib/vellumora/vellumora", 'f', "#!/bin/sh\necho new\n", 0755};
  const struct {
    const char* what;
    std::vector<TarEntry> entries;
    const char* expected;
  } cases[] = {
      {"absolute path", {program, {"/tmp/evil", 'f', "x"}}, "absolute path"},
      {"climbing path", {program, {"lib/vellumora/../../../evil", 'f', "x"}}, "\"..\""},
      {"climbing path outside the folder", {program, {"../evil", 'f', "x"}}, "\"..\""},
      {"absolute link", {program, {"lib/vellumora/etc", 'l', "/etc"}}, "leads outside"},
      {"escaping link", {program, {"lib/vellumora/up", 'l', "../../.."}}, "leads outside"},
      {"escaping link deeper", {program, {"lib/vellumora/a/up", 'l', "../../x"}}, "leads outside"},
      {"climbing out through a link", {program, {"lib/vellumora/s", 'l', "."}, {"lib/vellumora/x", 'l', "s/.."}},
       "leads outside"},
      {"write through a link", {program, {"lib/vellumora/d", 'l', "."}, {"lib/vellumora/d/vellumora", 'f', "x"}},
       "cannot be written"},
      {"hard link", {program, {"lib/vellumora/h", 'h', "lib/vellumora/vellumora"}}, "hard link"},
      {"fifo", {program, {"lib/vellumora/p", 'p', ""}}, "special file"},
      {"no program", {{"lib/vellumora/readme", 'f', "x"}}, "holds no program"},
      {"program not executable", {{"lib/vellumora/vellumora", 'f', "x", 0644}}, "holds no program"},
  };
  for (const auto& c : cases) {
    auto done = install_package(verified(make_tar_gz(c.entries)), app());
    ASSERT_FALSE(done) << c.what;
    EXPECT_NE(done.error().message.find(c.expected), std::string::npos) << c.what << ": " << done.error().message;
    EXPECT_EQ(run_installed(), "vellumora 0.1.7\n") << c.what;
    EXPECT_EQ(beside_installation(), std::vector<std::string>{"vellumora"}) << c.what;
  }
  EXPECT_FALSE(fs::exists("/tmp/evil"));
  const std::vector<std::uint8_t> not_an_archive = bytes_of("plain text");
  auto done = install_package(verified(not_an_archive), app());
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().message.find("not a .tar.gz"), std::string::npos) << done.error().message;
}

TEST(RunningInstallation, RefusesAProgramOutsideAnInstallation) {
  // The test program lives in the build tree, not in <prefix>/lib/vellumora.
  auto result = running_installation();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("not an installation it can update"), std::string::npos);
}

}  // namespace
}  // namespace platform::updater
