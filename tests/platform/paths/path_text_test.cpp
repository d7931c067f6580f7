/*
 * Tests the text-only path functions normalize, join, resolve, dirname, basename, extname and
 * is_absolute, which work on strings without touching the disk. The cases fix edge results: "."
 * for empty input, and ".." kept at the start of a relative path but dropped at the root. Trailing
 * slashes are preserved by normalize and join. Percent escapes, backslashes and "..." stay plain
 * characters.
 */
#include <gtest/gtest.h>

#include "platform/paths/path_text.hpp"

namespace {

namespace paths = platform::paths;

struct Case {
  std::string in;
  std::string out;
};

TEST(PathText, Normalize) {
  const Case cases[] = {
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {"/a//b/./c/", "/a/b/c/"},
      {"/a/b/../../..", "/"},
      {"/../x", "/x"},
      {"a/../..", ".."},
      {"../a/./b/..", "../a"},
      {"./", "./"},
      {"a/..", "."},
      {"/a/%2e%2e/b", "/a/%2e%2e/b"},   // never decoded
      {"/a/..\\b", "/a/..\\b"},         // a backslash is a plain character
      {"/a/.../b", "/a/.../b"},
  };
  for (const auto& c : cases) EXPECT_EQ(paths::normalize(c.in), c.out) << c.in;
}

TEST(PathText, JoinAndResolve) {
  // Empty parts are skipped, ../c undoes b, and a middle part's trailing slash does not survive.
  EXPECT_EQ(paths::join({"/a", "b/", "../c", "", "d"}), "/a/c/d");
  EXPECT_EQ(paths::join({"", ""}), ".");
  EXPECT_EQ(paths::join({"a", "/b"}), "a/b");  // joining never restarts at an absolute part
  EXPECT_EQ(paths::join({"a", "b/"}), "a/b/");
  // resolve restarts at the last absolute part and drops a trailing slash, unlike join; the base
  // /cwd is used only when no part is absolute.
  EXPECT_EQ(paths::resolve({"a", "/b", "c/"}, "/cwd"), "/b/c");
  EXPECT_EQ(paths::resolve({"a", "../.."}, "/cwd"), "/");
  EXPECT_EQ(paths::resolve({}, "/cwd/x/"), "/cwd/x");
  EXPECT_EQ(paths::resolve({"", "x"}, "/cwd"), "/cwd/x");
}

TEST(PathText, DirnameBasenameExtname) {
  const Case dirnames[] = {{"", "."}, {"/", "/"}, {"//", "/"}, {"a", "."}, {"a/", "."}, {"/a", "/"},
                           {"/a/b/", "/a"}, {"/a//b", "/a"}, {"a/b", "a"}};
  for (const auto& c : dirnames) EXPECT_EQ(paths::dirname(c.in), c.out) << c.in;
  const Case basenames[] = {{"", "."}, {"/", "/"}, {"/a/b/", "b"}, {"a", "a"}, {"/a/b.txt", "b.txt"}};
  for (const auto& c : basenames) EXPECT_EQ(paths::basename(c.in), c.out) << c.in;
  EXPECT_EQ(paths::basename("/a/b.html", ".html"), "b");
  EXPECT_EQ(paths::basename("/a/.html", ".html"), ".html");  // the suffix is not the whole name
  EXPECT_EQ(paths::basename("/a/b.html", "x"), "b.html");
  // extname takes the last dot of the last component, ignoring a trailing slash and a dot that
  // starts the name, and gives "." for a name ending in a dot.
  const Case extnames[] = {{"a/b.md", ".md"}, {"a.tar.gz", ".gz"}, {".profile", ""}, {"..a.b", ".b"},
                           {"a", ""}, {"a.", "."}, {"..", ""}, {"/x.d/", ".d"}, {"x.d/y", ""}};
  for (const auto& c : extnames) EXPECT_EQ(paths::extname(c.in), c.out) << c.in;
  EXPECT_TRUE(paths::is_absolute("/x"));
  EXPECT_FALSE(paths::is_absolute("x/"));
  EXPECT_FALSE(paths::is_absolute(""));
}

}  // namespace
