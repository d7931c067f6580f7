/*
 * Drives the path commands through the page channel as a page would, with a TempHome so resolved
 * directories land in a known folder. resolve_directory joins an optional relative path onto a
 * named base and normalises the result. normalize, join, resolve, dirname, extname, basename and
 * is_absolute answer computed path text. Failed commands answer with ok false and a message naming
 * the argument and the command at fault.
 */
#include <gtest/gtest.h>

#include "tests/platform/paths/page_channel.hpp"

namespace {

using platform::Json;
using vellumora::testing::Answer;

// home is declared before page, and members are built in declaration order, so the environment
// already points into the temporary home when the application starts.
struct PathFacility : ::testing::Test {
  vellumora::testing::TempHome home;
  vellumora::testing::PageChannel page{platform::Builder()};

  // Adds the plugin:path| prefix so tests pass only the command name.
  Answer path(const std::string& command, Json args) { return page.invoke("plugin:path|" + command, std::move(args)); }
};

TEST_F(PathFacility, ResolvesTheUsersDirectories) {
  struct Case {
    Json args;
    std::string expected;
  } cases[] = {
      {{{"directory", "Download"}}, home / "Downloads"},
      {{{"directory", "$DOCUMENT"}}, home / "Documents"},
      {{{"directory", "Desktop"}, {"path", "a//b/../c.txt"}}, home / "Desktop/a/c.txt"},
      {{{"directory", "AppData"}, {"path", nullptr}}, home / (".local/share/" + page.identifier())},
      {{{"directory", "Home"}, {"path", ""}}, home.home()},
  };
  // The path is normalised after joining: doubled slashes collapse and b/.. cancels, and a null or
  // empty path gives the base itself.
  for (const auto& c : cases) {
    Answer a = path("resolve_directory", c.args);
    EXPECT_TRUE(a.ok) << c.args.dump() << " " << a.text;
    EXPECT_EQ(a.value(), c.expected) << c.args.dump();
  }
  // Unsetting XDG_RUNTIME_DIR after the application started still makes Runtime unavailable, so
  // the base is looked up on each call.
  home.set("XDG_RUNTIME_DIR", std::nullopt);
  const std::pair<Json, std::string> errors[] = {
      {{{"directory", "Runtime"}}, "resolve_directory: base directory $RUNTIME is unavailable: XDG_RUNTIME_DIR is not set"},
      {{{"directory", "Nowhere"}},
       "invalid args `directory` for command `resolve_directory`: unknown base directory \"Nowhere\" (a name such as \"Download\" or \"$DOWNLOAD\")"},
      {{{"directory", 7}}, "invalid args `directory` for command `resolve_directory`: expected a string"},
      {Json::object(), "invalid args `directory` for command `resolve_directory`: expected a string, got nothing"},
      {{{"directory", "Download"}, {"path", 1}}, "invalid args `path` for command `resolve_directory`: expected a string"},
  };
  for (const auto& [args, text] : errors) {
    Answer a = path("resolve_directory", args);
    EXPECT_FALSE(a.ok) << args.dump();
    EXPECT_EQ(a.value(), text) << args.dump();
  }
}

TEST_F(PathFacility, PathTextCommands) {
  const std::tuple<std::string, Json, Json> cases[] = {
      {"normalize", {{"path", "/a//b/../c/"}}, "/a/c/"},
      {"join", {{"paths", {"/a", "b", "../c"}}}, "/a/c"},
      {"resolve", {{"paths", {"/x", "y", ".."}}}, "/x"},
      {"dirname", {{"path", "/a/b.txt"}}, "/a"},
      {"extname", {{"path", "/a/b.txt"}}, ".txt"},
      {"basename", {{"path", "/a/b.txt"}}, "b.txt"},
      {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, "b"},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a"}}, false},
  };
  for (const auto& [command, args, expected] : cases) {
    Answer a = path(command, args);
    EXPECT_TRUE(a.ok) << command << " " << a.text;
    EXPECT_EQ(a.value(), expected) << command << " " << args.dump();
  }
  // A relative path resolves against the process's current directory, which is not fixed here, so
  // only that the result is absolute is checked.
  EXPECT_TRUE(path("resolve", {{"paths", {"rel"}}}).value().get<std::string>().starts_with("/"));
  // A string where an array is expected is refused, and a misspelt key is reported as the expected
  // key with "got nothing".
  EXPECT_EQ(path("join", {{"paths", "/a"}}).value(),
            "invalid args `paths` for command `join`: expected an array of strings");
  EXPECT_EQ(path("dirname", {{"paths", "/a"}}).value(),
            "invalid args `path` for command `dirname`: expected a string, got nothing");
  // Raw bytes instead of JSON arguments are refused, because normalize reads a named key.
  Answer bytes = page.invoke_bytes("plugin:path|normalize", {1, 2});
  EXPECT_FALSE(bytes.ok);
  EXPECT_EQ(bytes.value(), "command normalize expected a value for key path but the IPC call used a bytes payload");
}

}  // namespace
