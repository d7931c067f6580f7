// What happens when the file system changes between the scope check and the operation.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <filesystem>

#include "platform/paths/path_scope.hpp"
#include "platform/plugins/fs/file_access.hpp"
#include "platform/plugins/fs/file_resources.hpp"
#include "platform/plugins/fs/scope_check.hpp"
#include "tests/platform/paths/temp_home.hpp"

namespace {

namespace stdfs = std::filesystem;
namespace files = platform::plugins::files;
using platform::Json;
using vellumora::testing::read_text;
using vellumora::testing::write_text;

// home is declared first because d and scope are initialised after it, in declaration order.
struct FileAccess : ::testing::Test {
  vellumora::testing::TempHome home;
  std::string d = home / "Downloads";
  // The one pattern grants every path at any depth below $DOWNLOAD; checked() passing for paths
  // under d shows that d falls inside it.
  platform::paths::PathScope scope =
      platform::paths::compile_scope({Json{{"path", "$DOWNLOAD/**"}}}, {}, "id").value();
  // If an open ever followed a swapped link, this truncate would empty outside.txt, which the
  // tests read back.
  files::OpenMode write_mode{.write = true, .truncate = true, .create = true};

  void SetUp() override { write_text(home / "outside.txt", "secret"); }

  // Runs only the scope check and fails the test if it refuses; it then hands back a CheckedPath
  // for /nonexistent so the test goes on to fail on its own asserts.
  files::CheckedPath checked(const std::string& path) {
    auto c = files::check_path(scope, path, std::nullopt, "id");
    EXPECT_TRUE(c) << path << ": " << c.error().message;
    return c.value_or(files::CheckedPath{"/nonexistent"});
  }
};

// The check passes, then the path becomes a link to outside.txt before the open; a name absent at
// check time and one present then must both be refused.
TEST_F(FileAccess, ALinkSwappedInAfterTheCheckIsNotFollowed) {
  for (const char* name : {"new.txt", "existing.txt"}) {
    std::string path = d + "/" + name;
    if (std::string(name) == "existing.txt") write_text(path, "old");
    files::CheckedPath target = checked(path);
    stdfs::remove(path);
    stdfs::create_symlink(home / "outside.txt", path);
    auto fd = files::open_file(target, write_mode);
    ASSERT_FALSE(fd) << name;
    EXPECT_EQ(fd.error().message, "the path changed after it was checked: a symbolic link is in the way");
    EXPECT_EQ(read_text(home / "outside.txt"), "secret");
  }
}

// Here the parent folder, not the file, becomes a link to the home after the checks; open, mkdir
// in both modes and the listing must all refuse, and nothing may land in the home.
TEST_F(FileAccess, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  stdfs::create_directories(d + "/sub");
  files::CheckedPath file = checked(d + "/sub/f.txt");
  files::CheckedPath folder = checked(d + "/sub/deeper");
  files::CheckedPath listed = checked(d + "/sub");
  stdfs::rename(d + "/sub", d + "/moved");
  stdfs::create_directory_symlink(home.home(), d + "/sub");
  const std::string swapped = "the path changed after it was checked: a symbolic link is in the way";
  auto opened = files::open_file(file, write_mode);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, swapped);
  for (bool recursive : {true, false}) {
    auto made = files::make_directory(folder, recursive);
    ASSERT_FALSE(made) << recursive;
    EXPECT_EQ(made.error().message, swapped);
  }
  auto entries = files::list_folder(listed);
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().message, swapped);
  EXPECT_FALSE(stdfs::exists(home / "f.txt"));
  EXPECT_FALSE(stdfs::exists(home / "deeper"));
}

TEST_F(FileAccess, OnlyRegularFilesAreOpened) {
  // A FIFO is neither a file nor a folder, so a write mode and a read mode must both be refused
  // with the same message.
  ASSERT_EQ(mkfifo((d + "/pipe").c_str(), 0600), 0);
  for (const auto& mode : {write_mode, files::OpenMode{.read = true}}) {
    auto fd = files::open_file(checked(d + "/pipe"), mode);  // never blocks waiting for a reader
    ASSERT_FALSE(fd);
    EXPECT_EQ(fd.error().message, "the path is not a regular file");
  }
}

TEST_F(FileAccess, FoldersAndListings) {
  ASSERT_TRUE(files::make_directory(checked(d + "/a/b/c"), true));
  EXPECT_TRUE(files::make_directory(checked(d + "/a/b/c"), true));  // already there: fine
  // Without recursion, an existing target and a missing parent come back as the system's error
  // text.
  EXPECT_EQ(files::make_directory(checked(d + "/a/b/c"), false).error().message, "File exists");
  EXPECT_EQ(files::make_directory(checked(d + "/x/y"), false).error().message, "No such file or directory");
  write_text(d + "/a/file", "x");
  stdfs::create_symlink("file", d + "/a/link");
  // The listing reports the link as a link, not as the file it points to; the three entries come
  // back as b, file, link.
  auto entries = files::list_folder(checked(d + "/a"));
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].name, "b");
  EXPECT_TRUE((*entries)[0].is_directory);
  EXPECT_EQ((*entries)[1].name, "file");
  EXPECT_TRUE((*entries)[1].is_file);
  EXPECT_EQ((*entries)[2].name, "link");
  EXPECT_TRUE((*entries)[2].is_symlink);
  EXPECT_EQ(files::exists(checked(d + "/a/link")), true);
  EXPECT_EQ(files::exists(checked(d + "/a/none")), false);
  // A path that runs through a regular file is refused by the check itself, with the path and the
  // system's Not a directory text.
  auto through_file = files::check_path(scope, d + "/a/file/none", std::nullopt, "id");
  ASSERT_FALSE(through_file);
  EXPECT_EQ(through_file.error().message, d + "/a/file/none: Not a directory");
}

// "one\r\ntwo\n\nlast" yields one, then two with its carriage return dropped, then an empty line,
// then last without a trailing newline.
TEST_F(FileAccess, LineReaderHandsOutLinesThenNothing) {
  write_text(d + "/lines.txt", "one\r\ntwo\n\nlast");
  auto fd = files::open_file(checked(d + "/lines.txt"), {.read = true});
  ASSERT_TRUE(fd);
  files::LineReader reader{std::move(*fd), {}, false};
  std::vector<std::string> lines;
  while (auto line = files::next_line(reader).value()) lines.push_back(*line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
  // Past the end the reader keeps answering with an empty optional, not an error.
  EXPECT_EQ(files::next_line(reader).value(), std::nullopt);
}

// After MAX_OPEN adds one more fails; an id cannot be closed twice, and the freed slot goes to an
// id larger than any issued before.
TEST_F(FileAccess, ResourceTableIsBounded) {
  files::FileResources table;
  std::vector<std::uint64_t> ids;
  for (std::size_t i = 0; i < files::FileResources::MAX_OPEN; ++i) ids.push_back(table.add(files::OpenFile{}).value());
  EXPECT_FALSE(table.add(files::OpenFile{}));
  EXPECT_TRUE(table.close(ids.front()));
  EXPECT_FALSE(table.close(ids.front()));
  auto next = table.add(files::OpenFile{});
  ASSERT_TRUE(next);
  EXPECT_GT(*next, ids.back());  // ids are never reused
}

}  // namespace
