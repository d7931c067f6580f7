#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/paths/canonical_path.hpp"
#include "platform/paths/path_scope.hpp"
#include "tests/platform/paths/temp_home.hpp"

namespace {

namespace paths = platform::paths;
using platform::Json;
using vellumora::testing::write_text;

// Flattens the outcome to text so errors appear in the compared strings.
std::string canonical(const std::string& path) {
  auto out = paths::canonical_path(path);
  return out ? *out : "error: " + out.error().message;
}

TEST(CanonicalPath, FollowsLinksOfTheExistingPartAndTakesTheRestAsWritten) {
  vellumora::testing::TempHome home;
  std::filesystem::create_directories(home / "a/b");
  std::filesystem::create_directory_symlink(home / "a/b", home / "link");
  std::filesystem::create_directory_symlink("b", home / "a/rel");
  std::filesystem::create_symlink(home / "missing/target", home / "dangling");
  // loop1 and loop2 point at each other, so resolving through them hits the system's limit on
  // symbolic links.
  std::filesystem::create_symlink("loop2", home / "loop1");
  std::filesystem::create_symlink("loop1", home / "loop2");
  // Climbing out of a missing folder applies .. as text, ending at the home's parent, and the
  // trailing slash of an existing path is dropped.
  const std::pair<std::string, std::string> cases[] = {
      {home / "a/b", home / "a/b"},
      {home / "link/../x", home / "a/x"},           // ".." on the real parent, as the kernel does
      {home / "a/rel/c", home / "a/b/c"},
      {home / "a/./b//c/", home / "a/b/c"},
      {home / "new/../../x", home.home().substr(0, home.home().rfind('/')) + "/x"},
      {home / "new/deeper/../y", home / "new/y"},
      {home / "new/../link/z", home / "a/b/z"},       // back into existing ground: links count again
      {home / "dangling", home / "missing/target"},
      {"/..", "/"},
      {"/", "/"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(canonical(in), out) << in;
  EXPECT_EQ(canonical(home / "loop1/x"), "error: Too many levels of symbolic links");
  write_text(home / "file", "x");
  // A component under a regular file gives the system's not-a-directory message.
  EXPECT_EQ(canonical(home / "file/x"), "error: Not a directory");
  EXPECT_EQ(canonical("a/b"), "error: path is not absolute");
  EXPECT_EQ(canonical(""), "error: empty path");
  EXPECT_EQ(canonical(std::string("/a\0b", 4)), "error: path holds a NUL byte");
  // A single 300-byte component exceeds the name limit; the 5000-byte path built next exceeds the
  // whole-path limit, and both give the same message.
  EXPECT_EQ(canonical(home / std::string(300, 'n')), "error: File name too long");
  std::string deep = home.home();
  while (deep.size() < 5000) deep += "/abcdefgh";
  EXPECT_EQ(canonical(deep), "error: File name too long");
}

// Compiles one pattern for the identifier app.example.test; on failure the test is marked failed
// and an entry for /nowhere with reach itself is returned, so the loop can carry on.
paths::ScopeEntry entry(const std::string& pattern) {
  auto compiled = paths::compile_entry(Json{{"path", pattern}}, "app.example.test");
  EXPECT_TRUE(compiled) << pattern << ": " << compiled.error().message;
  return compiled.value_or(paths::ScopeEntry{"/nowhere", paths::Reach::itself});
}

TEST(PathScope, PatternReach) {
  vellumora::testing::TempHome home;
  const std::string d = home / "Downloads";
  struct Case {
    std::string pattern;
    std::string path;
    bool matches;
  } cases[] = {
      {"$DOWNLOAD/**", d + "/a", true},
      {"$DOWNLOAD/**", d + "/1/2/3/4/a", true},
      {"$DOWNLOAD/**", d, false},             // the folder itself is a pattern of its own
      {"$DOWNLOAD/**", d + "x/a", false},     // a sibling whose name starts the same
      {"$DOWNLOAD/**", home.home(), false},
      {"$DOWNLOAD/*", d + "/a", true},
      {"$DOWNLOAD/*", d + "/a/b", false},
      {"$DOWNLOAD/*", d, false},
      {"$DOWNLOAD", d, true},
      {"$DOWNLOAD", d + "/a", false},
      {"$DOWNLOAD/sub/**", d + "/sub/x", true},
      {"$DOWNLOAD/sub/**", d + "/other/x", false},
      {"$DOWNLOAD/a*/**", d + "/abc/x", false},  // "*" inside a pattern is a plain character
      {"$DOWNLOAD/a*/**", d + "/a*/x", true},
      {"$DOWNLOAD/[ab]/*", d + "/a/x", false},
      {"$DOWNLOAD/?", d + "/x", false},
      {"$DOWNLOAD/?", d + "/?", true},
      {home.home() + "/Documents/**", home / "Documents/x", true},
      {"/**", "/etc/passwd", true},
      {"/*", "/etc/passwd", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paths::entry_matches(entry(c.pattern), c.path), c.matches) << c.pattern << " vs " << c.path;
}

TEST(PathScope, ABaseThatIsALinkIsCanonicalisedToo) {
  vellumora::testing::TempHome home;
  std::filesystem::create_directories(home / "real/dl");
  // TempHome made Downloads a real directory, so it is removed before a link takes its place.
  std::filesystem::remove(home / "Downloads");
  std::filesystem::create_directory_symlink(home / "real/dl", home / "Downloads");
  auto e = entry("$DOWNLOAD/**");
  // The entry keeps the link's target, so paths canonicalised through the link still match.
  EXPECT_EQ(e.directory, home / "real/dl");
  EXPECT_TRUE(paths::entry_matches(e, canonical(home / "Downloads/x")));
}

TEST(PathScope, BadPatterns) {
  vellumora::testing::TempHome home;
  // Unknown bases, relative paths, . or .. components, a non-string path, a wrong key, null and **
  // not after a slash are all refused.
  for (const Json& bad : {Json{{"path", "$NOPE/**"}}, Json{{"path", "relative/**"}}, Json{{"path", "$DOWNLOAD/../**"}},
                          Json{{"path", "$DOWNLOAD/./x"}}, Json{{"path", 3}}, Json{{"paths", "$DOWNLOAD"}}, Json(nullptr),
                          Json{{"path", "$DOWNLOAD**"}}})
    EXPECT_FALSE(paths::compile_entry(bad, "id")) << bad.dump();
  EXPECT_TRUE(paths::compile_entry(Json("$DOWNLOAD/**"), "id"));  // a bare text is an entry too
}

TEST(PathScope, DenyWinsAndNothingIsAllowedByDefault) {
  vellumora::testing::TempHome home;
  const std::string d = home / "Downloads";
  // An allow entry that cannot be resolved is dropped, while an unresolvable deny entry fails the
  // whole scope, as the last case shows.
  auto scope = paths::compile_scope({Json{{"path", "$DOWNLOAD/**"}}, Json{{"path", "$NOPE/**"}}},
                                    {Json{{"path", "$DOWNLOAD/private/**"}}}, "id");
  ASSERT_TRUE(scope) << scope.error().message;
  EXPECT_EQ(scope->allow.size(), 1u);  // the unresolvable entry admits nothing
  EXPECT_TRUE(paths::admits(*scope, d + "/a"));
  EXPECT_FALSE(paths::admits(*scope, d + "/private/a"));
  EXPECT_TRUE(paths::admits(*scope, d + "/private"));

  auto empty = paths::compile_scope({}, {}, "id");
  ASSERT_TRUE(empty);
  // With no allow entries nothing is admitted, not even the root.
  EXPECT_FALSE(paths::admits(*empty, d + "/a"));
  EXPECT_FALSE(paths::admits(*empty, "/"));

  home.set("XDG_RUNTIME_DIR", std::nullopt);
  auto unresolved = paths::compile_scope({Json{{"path", "$DOWNLOAD/**"}}}, {Json{{"path", "$RUNTIME/**"}}}, "id");
  ASSERT_FALSE(unresolved);  // a denial that cannot be resolved never turns into "allowed"
  EXPECT_NE(unresolved.error().message.find("$RUNTIME"), std::string::npos);
}

}  // namespace
