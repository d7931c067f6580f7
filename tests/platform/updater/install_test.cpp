// Installing verified packages into test installations laid out as `cmake --install` makes them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "platform/process/run.hpp"
#include "platform/updater/install.hpp"
#include "tests/platform/updater/test_support.hpp"

namespace platform::updater {
namespace {

using namespace updater_test;

// Each test gets a fresh TempDir root holding a prefix; tests that need a clean start remove the
// prefix and call SetUp() again. The signing key, dir_ and the package builders come from
// KeyedSuite and test_support.
class Install : public KeyedSuite {
 protected:
  // <prefix>/lib/vellumora with version 0.1.7, and <prefix>/bin/vellumora linking to it: a folder
  // as unpacking a release package lays it out; `linked()` makes it a link to a folder beside it,
  // as `cmake --install` does.
  void SetUp() override {
    // The script is executable so run_installed() can launch it; old-only.txt stands for a file
    // that only the old version has, so tests can check that it goes away.
    write_file(app() / "vellumora", "#!/bin/sh\necho \"vellumora 0.1.7\"\n", 0755);
    write_file(app() / "old-only.txt", "left from 0.1.7");
    fs::create_directories(prefix() / "bin");
    // The link target is relative, so it follows app() whether that is a folder or a link to one.
    fs::create_symlink("../lib/vellumora/vellumora", prefix() / "bin/vellumora");
  }
  void linked() {
    // The link target is a bare name, so leftovers() can match it against the sibling folder's
    // filename.
    fs::rename(app(), prefix() / "lib/.vellumora-0.1.7");
    fs::create_directory_symlink(".vellumora-0.1.7", app());
  }
  fs::path prefix() const { return root_.path() / "prefix"; }
  fs::path app() const { return prefix() / "lib/vellumora"; }

  // Writes the bytes to a file, signs that file with the test update key, and verifies a package
  // file built from the same bytes; the result is dereferenced, so these helpers are expected to
  // produce a package that passes verification.
  VerifiedPackage verified(const std::vector<std::uint8_t>& bytes) const {
    const fs::path file = dir_->path() / "package.tar.gz";
    write_file(file, std::string(bytes.begin(), bytes.end()));
    return *verify_package(package_file_of(bytes, prefix() / "lib"), sign(update_key_, file),
                           *read_public_key_setting(update_key_.setting()));
  }
  // Output is returned only on a successful exit, so comparing it against a version line also
  // checks that the program started.
  std::string run_installed() const {
    process::RunOptions options;
    options.program = (prefix() / "bin/vellumora").string();
    auto done = process::run(options);
    return done && done->exit.success() ? std::string(done->out.begin(), done->out.end()) : "did not run";
  }
  // What lies beside the installation other than the installation and the folder it leads to.
  std::vector<std::string> leftovers() const {
    // For a plain folder, read_symlink fails into ec and leaves live empty, so the filter below is
    // then just "not app()".
    std::error_code ec;
    const fs::path live = fs::read_symlink(app(), ec);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(app().parent_path()))
      if (entry.path() != app() && entry.path().filename() != live) names.push_back(entry.path().filename());
    return names;
  }
  // lstat does not follow links; the mask keeps the permission, setuid, setgid and sticky bits. A
  // path it cannot read leaves st zeroed and gives 0.
  static mode_t mode_of(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  TempDir root_;
};

TEST_F(Install, ReplacesAWritableInstallationWithTheNewVersion) {
  // check_replaceable is expected to accept a folder that the user owns and can write to.
  ASSERT_TRUE(check_replaceable(app()));
  auto done = install_package(verified(make_package("0.1.8")), app());
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(run_installed(), "vellumora 0.1.8\n");
  EXPECT_FALSE(fs::exists(app() / "old-only.txt"));
  EXPECT_EQ(read_file(app() / "current"), "notes of 0.1.8");
  // A relative link inside the package is kept as written.
  EXPECT_EQ(fs::read_symlink(app() / "data/program"), "../vellumora");
  EXPECT_EQ(fs::status(app() / "data/notes.txt").permissions() & fs::perms::all, fs::perms(0600));
  // fs::status follows links, so in the link layout this is the mode of the folder the
  // installation leads to.
  EXPECT_EQ(fs::status(app()).permissions() & fs::perms::all, fs::perms(0755));
  // Only the application folder is replaced: the package's bin/ and share/ stay out.
  EXPECT_FALSE(fs::exists(prefix() / "share"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Install, ASecondUpdateReplacesTheFirstWhateverTheLayout) {
  // First the folder layout, then the same two updates on a prefix rebuilt in the link layout.
  for (bool link_layout : {false, true}) {
    SCOPED_TRACE(link_layout ? "link" : "folder");
    if (link_layout) {
      fs::remove_all(prefix());
      SetUp();
      linked();
    }
    ASSERT_TRUE(install_package(verified(make_package("0.1.8")), app()));
    ASSERT_TRUE(install_package(verified(make_package("0.1.9")), app()));
    EXPECT_EQ(run_installed(), "vellumora 0.1.9\n");
    // After an update, the installation is a link in both layouts, even when it began as a plain
    // folder.
    EXPECT_TRUE(fs::is_symlink(app()));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }
}

// The process ends (as by kill -9) after each step of an install: the installation runs the old
// or the new version, never nothing, and the next run of the updater clears what was left.
TEST_F(Install, AnInstallEndedAtAnyStepLeavesAVersionThatRunsAndNothingForLong) {
  // For each layout, the step at which the child is ended and the version that must then run: up
  // to linked the old one, from switched onward the new one.
  const struct {
    bool link_layout;
    InstallStep step;
    const char* runs;
  } cases[] = {
      {false, InstallStep::unpacked, "0.1.7"}, {false, InstallStep::linked, "0.1.7"},
      {false, InstallStep::switched, "0.1.8"}, {true, InstallStep::unpacked, "0.1.7"},
      {true, InstallStep::linked, "0.1.7"},    {true, InstallStep::switched, "0.1.8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.link_layout ? "link" : "folder") + ", step " + std::to_string(int(c.step)));
    fs::remove_all(prefix());
    SetUp();
    if (c.link_layout) linked();
    const VerifiedPackage package = verified(make_package("0.1.8"));
    // The install runs in a forked child, so _exit ends only that process partway through, as a
    // kill would; the parent then inspects what is on disk.
    const pid_t child = ::fork();
    if (child == 0) {
      install_package(package, app(), {[&](InstallStep reached) {
                        // The hook is called at each step reached; _exit skips destructors and any
                        // cleanup the installer would run on its way out.
                        if (reached == c.step) ::_exit(0);
                      }});
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 0 means the chosen step was reached; 1 means install_package returned without
    // reaching it.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(run_installed(), "vellumora " + std::string(c.runs) + "\n");
    // Each cut-off point leaves something behind, which remove_leftovers must clear without
    // changing the version that runs.
    EXPECT_NE(leftovers(), std::vector<std::string>{});
    ASSERT_TRUE(remove_leftovers(app()));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(run_installed(), "vellumora " + std::string(c.runs) + "\n");
  }
}

TEST_F(Install, WithoutAnExchangeAFolderIsLeftAsItIsAndALinkIsReplaced) {
  // Options with no step hook and the second field set to true, the case the test name calls
  // without an exchange: a real folder is refused and left untouched.
  auto refused = install_package(verified(make_package("0.1.8")), app(), {nullptr, true});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("cannot replace the folder"), std::string::npos) << refused.error().message;
  EXPECT_EQ(run_installed(), "vellumora 0.1.7\n");
  EXPECT_EQ(leftovers(), std::vector<std::string>{});

  // The same options succeed once the installation is a link, since only the link has to be
  // replaced.
  linked();
  auto done = install_package(verified(make_package("0.1.8")), app(), {nullptr, true});
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(run_installed(), "vellumora 0.1.8\n");
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Install, NothingInstalledIsWritableByGroupOrOthers) {
  auto done = install_package(verified(make_tar_gz({
                                  {"lib/vellumora/", 'd', "", 0777},
                                  {"lib/vellumora/vellumora", 'f', "#!/bin/sh\necho open\n", 0777},
                                  {"lib/vellumora/data/", 'd', "", 0775},
                                  {"lib/vellumora/data/shared.txt", 'f', "x", 0666},
                                  {"lib/vellumora/data/suid", 'f', "x", 04755},
                              })),
                              app());
  ASSERT_TRUE(done) << done.error().message;
  // The modes asked for lose group and other write and the setuid bit: 0777 → 0755, 0775 → 0755,
  // 0666 → 0644, 04755 → 0755.
  const std::pair<const char*, mode_t> expected[] = {
      {"", 0755}, {"vellumora", 0755}, {"data", 0755}, {"data/shared.txt", 0644}, {"data/suid", 0755}};
  for (const auto& [path, mode] : expected)
    EXPECT_EQ(mode_of(fs::canonical(app()) / path), mode) << path;
}

// A package may hold a read-only folder: it installs, and the tree it made is removed again
// when the next update replaces it, when its install fails, or when an install was cut short.
TEST_F(Install, ReadOnlyFoldersAreRemovableWhereverTheyAreLeft) {
  const TarEntry program{"lib/vellumora/vellumora", 'f', "#!/bin/sh\necho \"vellumora 0.1.8\"\n", 0755};
  const std::vector<TarEntry> read_only = {program, {"lib/vellumora/locked/", 'd', "", 0555},
                                           {"lib/vellumora/locked/inner/", 'd', "", 0500},
                                           {"lib/vellumora/locked/inner/file", 'f', "x", 0444}};
  // The fifo is refused, and it comes after the read-only folders, so the failed install must
  // remove a tree that holds a 0500 folder.
  auto failing = read_only;
  failing.push_back({"lib/vellumora/p", 'p', ""});
  ASSERT_FALSE(install_package(verified(make_tar_gz(failing)), app()));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});

  ASSERT_TRUE(install_package(verified(make_tar_gz(read_only)), app()));
  EXPECT_EQ(mode_of(fs::canonical(app()) / "locked"), 0555);
  // An earlier crash left a half-made tree with a read-only folder; a stranger's file stays.
  write_file(prefix() / "lib/.vellumora-update-Ab12Cd/locked/file", "x");
  fs::permissions(prefix() / "lib/.vellumora-update-Ab12Cd/locked", fs::perms(0500));
  write_file(prefix() / "lib/another-program.txt", "not ours");
  ASSERT_TRUE(install_package(verified(make_package("0.1.9")), app()));
  EXPECT_EQ(run_installed(), "vellumora 0.1.9\n");
  // Only the unrelated file survives the cleanup.
  EXPECT_EQ(leftovers(), std::vector<std::string>{"another-program.txt"});
}

TEST_F(Install, LeavesAnInstallationOfAnotherUserUntouched) {
  // Root may write anywhere, so ownership, not permission bits, marks the installation as not ours.
  if (::geteuid() == 0)
    ASSERT_EQ(::chown(app().parent_path().c_str(), 65534, 65534), 0);
  else
    fs::permissions(app().parent_path(), fs::perms(0555));
  // Without root, the parent folder is 0555, so nothing beside the installation can be created or
  // renamed.
  auto done = install_package(verified(make_package("0.1.8")), app());
  // Write access is restored before the assertions, so the TempDir can still be removed if one of
  // them fails.
  fs::permissions(app().parent_path(), fs::perms(0755));
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().message.find("is not yours to replace"), std::string::npos) << done.error().message;
  EXPECT_EQ(run_installed(), "vellumora 0.1.7\n");
  EXPECT_TRUE(fs::exists(app() / "old-only.txt"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Install, RefusesASystemInstallation) {
  // A system folder is refused outright, and the message points the user to the package manager.
  auto result = check_replaceable("/usr/lib");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("package manager"), std::string::npos) << result.error().message;
}

TEST_F(Install, RefusesUnsafeOrIncompletePackagesAndKeepsTheOldVersion) {
  const TarEntry program{"lib/vellumora/vellumora", 'f', "#!/bin/sh\necho new\n", 0755};
  // Each case lists the archive entries and a substring the error must contain; each also has to
  // leave the old version running and nothing beside it.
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
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << c.what;
  }
  // The absolute entry was refused before anything was written to it.
  EXPECT_FALSE(fs::exists("/tmp/evil"));
  const std::vector<std::uint8_t> not_an_archive = bytes_of("plain text");
  // Plain text is signed and passes verification, so the refusal comes from unpacking, not from
  // the signature.
  auto done = install_package(verified(not_an_archive), app());
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().message.find("not a .tar.gz"), std::string::npos) << done.error().message;
}

TEST(RunningInstallation, RefusesAProgramOutsideAnInstallation) {
  // The test program lives in the build tree, not in <prefix>/lib/vellumora.
  auto result = running_installation();
  // The test program lives in the build tree, not inside an installation, so it cannot update
  // itself.
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("not an installation it can update"), std::string::npos);
}

}  // namespace
}  // namespace platform::updater
