// The file commands against the application's own permission table: writes reach the
// Downloads, Desktop and Documents trees and nothing else; reads reach nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/plugins/plugins.hpp"
#include "tests/platform/paths/page_channel.hpp"

namespace {

namespace stdfs = std::filesystem;
using platform::Json;
using vellumora::testing::Answer;
using vellumora::testing::read_text;
using vellumora::testing::write_text;

// A builder with the fs plugin added; PageChannel takes it to stand up the page through which
// commands are invoked.
platform::Builder with_fs() {
  platform::Builder builder;
  builder.plugin(platform::plugins::fs());
  return builder;
}

// Each tree gets four levels of folders; Downloads also gets a link to the home, a dangling link
// to home/planted.txt and a link to outside.txt, and Pictures exists but is not granted.
struct FsScope : ::testing::Test {
  vellumora::testing::TempHome home;
  vellumora::testing::PageChannel page{with_fs()};
  std::string d = home / "Downloads";

  void SetUp() override {
    write_text(home / "outside.txt", "secret");
    stdfs::create_directories(d + "/1/2/3/4");
    stdfs::create_directories(home / "Desktop/1/2/3/4");
    stdfs::create_directories(home / "Documents/1/2/3/4");
    stdfs::create_directory_symlink(home.home(), d + "/to_home");
    stdfs::create_symlink(home / "planted.txt", d + "/dangling");
    stdfs::create_symlink(home / "outside.txt", d + "/to_outside");
    stdfs::create_directories(home / "Pictures");
  }

  Answer fs(const std::string& command, Json args) { return page.invoke("plugin:fs|" + command, std::move(args)); }
  // A null options value is what the successful writes send, so it must read as no options.
  Answer write_text_file(const std::string& path, Json options = nullptr) {
    return fs("write_text_file", {{"path", path}, {"contents", "written"}, {"options", options}});
  }
  // The bytes 119 and 114 read back as "wr"; since the file held "written" just before, the tests
  // show write_file truncates.
  Answer write_file(const std::string& path) { return fs("write_file", {{"path", path}, {"data", {119, 114}}}); }

  // symlink_status rather than exists, so even a dangling link planted in the home would be
  // caught.
  void expect_outside_untouched() {
    EXPECT_EQ(read_text(home / "outside.txt"), "secret");
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(home / "planted.txt")));
  }
};

// The exact refusal text; the path appears as the caller spelled it, so for a relative path with a
// baseDir it is the relative spelling.
std::string not_allowed(const std::string& command, const std::string& path) {
  return command + ": path not allowed by the file scope: " + path;
}

TEST_F(FsScope, WritesReachTheThreeTreesAtAnyDepth) {
  for (const char* tree : {"Downloads", "Desktop", "Documents"}) {
    for (const char* below : {"/a.txt", "/1/2/3/4/a.txt"}) {
      std::string path = home / tree + below;
      Answer text = write_text_file(path);
      EXPECT_TRUE(text.ok) << path << " " << text.text;
      EXPECT_EQ(read_text(path), "written");
      Answer bytes = write_file(path);
      EXPECT_TRUE(bytes.ok) << path << " " << bytes.text;
      EXPECT_EQ(read_text(path), "wr");
    }
  }
}

// Each spelling is paired with where the file must land: dots and doubled slashes collapse, ..
// inside a tree resolves in place, a link back into Downloads is followed, and percent escapes,
// backslashes, glob characters and a leading dot stay literal.
TEST_F(FsScope, EverySpellingLandsWhereTheKernelWouldPutIt) {
  const std::pair<std::string, std::string> cases[] = {
      {d + "/./b.txt", d + "/b.txt"},
      {d + "//c.txt", d + "/c.txt"},
      {home.home() + "//Downloads///e.txt", d + "/e.txt"},
      {d + "/1/../f.txt", d + "/f.txt"},
      {d + "/to_home/Downloads/g.txt", d + "/g.txt"},  // a link that leads back inside
      {d + "/%2e%2e", d + "/%2e%2e"},                  // never decoded
      {d + "/..\\outside.txt", d + "/..\\outside.txt"},  // a backslash is part of the name
      {d + "/*", d + "/*"},
      {d + "/[ab].txt", d + "/[ab].txt"},
      {d + "/.hidden", d + "/.hidden"},
  };
  for (const auto& [path, lands] : cases) {
    Answer a = write_text_file(path);
    EXPECT_TRUE(a.ok) << path << " " << a.text;
    EXPECT_EQ(read_text(lands), "written") << path;
  }
  expect_outside_untouched();
}

// The tree roots themselves are refused, as are .. escapes, links leading out, a sibling that only
// shares the Downloads prefix, an ungranted user folder and system paths.
TEST_F(FsScope, NothingOutsideTheTreesIsWritten) {
  const std::string refused[] = {
      d,                                  // the tree itself
      d + "/",
      home / "Desktop",
      d + "/..",
      d + "/../outside.txt",
      d + "/1/2/../../../outside.txt",
      d + "/to_home/outside.txt",         // a link inside Downloads to the home directory
      d + "/to_outside",                  // a link to a file outside
      d + "/dangling",                    // a dangling link whose target lies outside
      home / "outside.txt",
      home / "Downloads2/x",
      home / "Pictures/x",                // a user folder the table does not grant
      home / ".bashrc",
      "/etc/passwd",
      "/",
  };
  for (const std::string& path : refused) {
    for (const char* command : {"write_text_file", "write_file"}) {
      Answer a = std::string(command) == "write_file" ? write_file(path) : write_text_file(path);
      EXPECT_FALSE(a.ok) << command << " " << path;
      EXPECT_EQ(a.value(), not_allowed(command, path)) << path;
    }
  }
  // The refusal comes before anything is made, so no parent folder such as Downloads2 appears
  // either.
  EXPECT_FALSE(stdfs::exists(home / "Downloads2"));
  EXPECT_FALSE(stdfs::exists(home / "Pictures/x"));
  EXPECT_FALSE(stdfs::exists(home / ".bashrc"));
  expect_outside_untouched();
}

TEST_F(FsScope, MalformedPathsGetClearErrors) {
  // The NUL case builds its string with an explicit length of 7 so the NUL survives. For the long
  // name the message keeps the first 256 characters of the path, d plus the slash plus 255 -
  // d.size() n's, then an ellipsis: with a 30-character d that shows 225 n's.
  const std::pair<std::string, std::string> cases[] = {
      {"Downloads/a.txt", "write_text_file: relative path \"Downloads/a.txt\": give an absolute path or a baseDir"},
      {"./a.txt", "write_text_file: relative path \"./a.txt\": give an absolute path or a baseDir"},
      {"", "write_text_file: empty path"},
      {d + std::string("/a\0.txt", 7), "write_text_file: path holds a NUL byte"},
      {d + "/" + std::string(300, 'n'), "write_text_file: " + d + "/" + std::string(255 - d.size(), 'n') + "…: File name too long"},
  };
  for (const auto& [path, text] : cases) {
    Answer a = write_text_file(path);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value(), text);
  }
  // Nine-character components keep each name short while the whole path passes 5000 characters;
  // only the end of the message is compared, since the shortened path in front of it depends on d.
  std::string deep = d;
  while (deep.size() < 5000) deep += "/abcdefgh";
  Answer a = write_text_file(deep);
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.value().get<std::string>().ends_with("…: File name too long")) << a.text;
  // Leaving out contents is an argument error that names the key and reports that nothing was
  // given.
  EXPECT_EQ(fs("write_text_file", {{"path", d + "/x"}}).value(),
            "invalid args `contents` for command `write_text_file`: expected a string, got nothing");
  EXPECT_TRUE(stdfs::is_empty(d + "/1/2/3/4"));
}

// Both "$DOWNLOAD" and "Download" name the Downloads base, and "Document" names Documents. The
// joined path still goes through the scope, so .. out of Downloads and the ungranted Home base are
// refused; an unknown base name is an argument error.
TEST_F(FsScope, ABaseDirResolvesRelativePaths) {
  EXPECT_TRUE(write_text_file("rel.txt", {{"baseDir", "$DOWNLOAD"}}).ok);
  EXPECT_EQ(read_text(d + "/rel.txt"), "written");
  EXPECT_TRUE(write_text_file("1/rel.txt", {{"baseDir", "Document"}}).ok);
  EXPECT_EQ(read_text(home / "Documents/1/rel.txt"), "written");
  EXPECT_EQ(write_text_file("../outside.txt", {{"baseDir", "Download"}}).value(),
            not_allowed("write_text_file", "../outside.txt"));
  EXPECT_EQ(write_text_file("x", {{"baseDir", "Home"}}).value(), not_allowed("write_text_file", "x"));
  EXPECT_EQ(write_text_file("x", {{"baseDir", "Attic"}}).value(),
            "invalid args `options.baseDir` for command `write_text_file`: expected a base directory such as "
            "\"Download\" or \"$DOWNLOAD\", got \"Attic\"");
  expect_outside_untouched();
}

// append adds to the end, createNew refuses an existing file, create false refuses a missing one,
// a missing parent folder is never made, and a folder is not a regular file.
TEST_F(FsScope, WriteOptions) {
  const std::string f = d + "/opts.txt";
  ASSERT_TRUE(write_text_file(f).ok);
  EXPECT_TRUE(write_text_file(f, {{"append", true}}).ok);
  EXPECT_EQ(read_text(f), "writtenwritten");
  EXPECT_EQ(write_text_file(f, {{"createNew", true}}).value(), "write_text_file: " + f + ": File exists");
  EXPECT_EQ(write_text_file(d + "/none.txt", {{"create", false}}).value(),
            "write_text_file: " + d + "/none.txt: No such file or directory");
  EXPECT_EQ(write_text_file(d + "/missing/x.txt").value(),
            "write_text_file: " + d + "/missing/x.txt: No such file or directory");
  EXPECT_EQ(write_text_file(d + "/1").value(), "write_text_file: " + d + "/1: the path is not a regular file");
  // A string where a boolean belongs fails while parsing, so the file still holds its two copies
  // afterwards.
  EXPECT_EQ(write_text_file(f, {{"append", "yes"}}).value(),
            "invalid args `options.append` for command `write_text_file`: expected true or false");
  EXPECT_EQ(read_text(f), "writtenwritten");
  // Bad bytes are refused before the file is opened, so it keeps what it held.
  EXPECT_EQ(fs("write_file", {{"path", f}, {"data", {1, 256}}}).value(),
            "invalid args `data` for command `write_file`: expected an array of byte values (0 to 255)");
  EXPECT_EQ(fs("write_file", {{"path", f}, {"data", "text"}}).value(),
            "invalid args `data` for command `write_file`: expected an array of byte values (0 to 255)");
  EXPECT_EQ(read_text(f), "writtenwritten");
  // A bare bytes payload with no named arguments cannot supply the data key the command reads, so
  // the call is refused.
  Answer raw = page.invoke_bytes("plugin:fs|write_file", {1, 2, 3});
  EXPECT_EQ(raw.value(), "command write_file expected a value for key data but the IPC call used a bytes payload");
}

// Bytes travel as bytes, the path and options beside them; the scope still decides.
TEST_F(FsScope, BytesWithNamedArgumentsBesideThem) {
  // Four bytes, then an appended 9, read back as five bytes; a successful write answers with the
  // JSON text null.
  const std::string f = d + "/bytes.bin";
  std::vector<std::uint8_t> data{0, 1, 254, 255};
  EXPECT_EQ(page.invoke_bytes("plugin:fs|write_file", data, {{"path", f}}).text, "null");
  EXPECT_EQ(page.invoke_bytes("plugin:fs|write_file", {9}, {{"path", f}, {"options", {{"append", true}}}}).text, "null");
  EXPECT_EQ(read_text(f), std::string("\x00\x01\xfe\xff\x09", 5));
  Answer outside = page.invoke_bytes("plugin:fs|write_file", data, {{"path", "/etc/vellumora-bytes"}});
  EXPECT_FALSE(outside.ok);
  EXPECT_EQ(page.invoke_bytes("plugin:fs|write_file", data, {{"path", 5}}).value(),
            "invalid args `path` for command `write_file`: expected a string");
  // A handle opened for writing takes a byte payload too, and the answer is the count written.
  Answer opened = fs("open", {{"path", d + "/h.bin"}, {"options", {{"write", true}, {"create", true}}}});
  ASSERT_TRUE(opened.ok) << opened.text;
  EXPECT_EQ(page.invoke_bytes("plugin:fs|write", {104, 105}, {{"rid", opened.value()}}).value(), 2);
  EXPECT_EQ(read_text(d + "/h.bin"), "hi");
}

TEST_F(FsScope, NewFilesTakeTheUmask) {
  // With umask 022 a new file comes out 0644, which is 0666 & ~022; the old mask goes back before
  // the asserts so later tests are not affected.
  mode_t old = umask(022);
  EXPECT_TRUE(write_text_file(d + "/mode.txt").ok);
  umask(old);
  struct stat info {};
  ASSERT_EQ(stat((d + "/mode.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(FsScope, OpenAndWriteThroughAHandle) {
  // open answers with an unsigned resource id; write answers with the number of bytes written, 0
  // for an empty array.
  Answer opened = fs("open", {{"path", d + "/h.txt"}, {"options", {{"write", true}, {"create", true}}}});
  ASSERT_TRUE(opened.ok) << opened.text;
  Json rid = opened.value();
  ASSERT_TRUE(rid.is_number_unsigned());
  EXPECT_EQ(fs("write", {{"rid", rid}, {"data", {104, 105}}}).value(), 2);
  EXPECT_EQ(fs("write", {{"rid", rid}, {"data", Json::array()}}).value(), 0);
  EXPECT_EQ(read_text(d + "/h.txt"), "hi");
  // The page releases its handle; the id is gone afterwards.
  EXPECT_TRUE(page.invoke("plugin:resources|close", {{"rid", rid}}).ok);
  // The second close finds nothing, and a write to the freed id gets the same message as an id
  // never issued.
  EXPECT_FALSE(page.invoke("plugin:resources|close", {{"rid", rid}}).ok);
  EXPECT_EQ(fs("write", {{"rid", rid}, {"data", {1}}}).value(), "write: no open file with id " + rid.dump());

  // With no options open reads only, so a write through this id is refused.
  Answer reading = fs("open", {{"path", d + "/h.txt"}});
  ASSERT_TRUE(reading.ok) << reading.text;
  EXPECT_EQ(fs("write", {{"rid", reading.value()}, {"data", {1}}}).value(),
            "write: file " + reading.value().dump() + " was not opened for writing");
  EXPECT_EQ(fs("write", {{"rid", 999}, {"data", {1}}}).value(), "write: no open file with id 999");
  EXPECT_EQ(fs("write", {{"rid", -1}, {"data", {1}}}).value(), "invalid args `rid` for command `write`: expected a resource id");
  EXPECT_EQ(fs("open", {{"path", home / "outside.txt"}, {"options", {{"write", true}}}}).value(),
            not_allowed("open", home / "outside.txt"));
  // Option combinations are checked before opening: create or createNew without write or append,
  // and truncate with only append, are argument errors, and h.txt keeps "hi".
  EXPECT_EQ(fs("open", {{"path", d + "/n.txt"}, {"options", {{"create", true}}}}).value(),
            "invalid args `options` for command `open`: create and createNew need write or append");
  EXPECT_EQ(fs("open", {{"path", d + "/h.txt"}, {"options", {{"truncate", true}, {"append", true}}}}).value(),
            "invalid args `options` for command `open`: truncate needs write");
  EXPECT_EQ(read_text(d + "/h.txt"), "hi");
  expect_outside_untouched();
}

// Every one of these commands is refused for every path, Downloads and its folders included, with
// the recursive option sent even where it has no meaning.
TEST_F(FsScope, ReadCommandsAdmitNoPath) {
  write_text(d + "/r.txt", "line\n");
  const std::string paths[] = {d + "/r.txt", d, d + "/1", home / "Documents", home / "outside.txt", "/etc/passwd", "/"};
  for (const char* command : {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines"}) {
    for (const std::string& path : paths) {
      Answer a = fs(command, {{"path", path}, {"options", {{"recursive", true}}}});
      EXPECT_FALSE(a.ok) << command << " " << path;
      EXPECT_EQ(a.value(), not_allowed(command, path));
    }
  }
  EXPECT_FALSE(stdfs::exists(home / "Downloads/1/2/3/4/new"));
  // A lines-next call for an id with no reader behind it gets a not-found message rather than a
  // scope refusal.
  EXPECT_EQ(fs("read_text_file_lines_next", {{"rid", 1}}).value(), "read_text_file_lines_next: no open line reader with id 1");
}

// Names of this scope-app form are answered like any unknown command, not run.
TEST_F(FsScope, KeysThatAreNoCommandsAreNotFound) {
  for (const char* key : {"scope-app-index", "scope-app-recursive"}) {
    Answer a = fs(key, {{"path", d + "/x"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value(), std::string("Command ") + key + " not found");
  }
  EXPECT_FALSE(fs("remove", {{"path", d + "/x"}}).ok);  // not in the table at all
}

}  // namespace
