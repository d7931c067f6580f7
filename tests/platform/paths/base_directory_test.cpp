/*
 * Tests how base-directory variables such as $DOWNLOAD or $APPCONFIG resolve under a throw-away
 * home from TempHome. TempHome points HOME, the XDG variables and TMPDIR into a fresh folder and
 * writes a user-dirs.dirs file. The resolved helper chains base_from_variable and base_directory
 * and flattens the outcome to text, so each case compares one string. The tests cover the full
 * table of variables, reading the environment at call time, the line forms user-dirs.dirs accepts,
 * the reasons given when a base is unavailable, and the names parse_base accepts from a page.
 */
#include <gtest/gtest.h>

#include "platform/paths/base_directory.hpp"
#include "tests/platform/paths/temp_home.hpp"

namespace {

namespace paths = platform::paths;
using paths::BaseDirectory;

constexpr std::string_view ID = "app.example.test";

// Returns the path, "unknown variable" when the text is not a $ name, or "error: " plus the
// message, so an unexpected failure shows up inside the failing comparison.
std::string resolved(std::string_view variable) {
  auto base = paths::base_from_variable(variable);
  if (!base) return "unknown variable";
  auto dir = paths::base_directory(*base, ID);
  return dir ? *dir : "error: " + dir.error().message;
}

TEST(BaseDirectory, EveryVariableResolvesUnderTheUsersDirectories) {
  vellumora::testing::TempHome home;
  // Downloads, Desktop and Documents come from the user-dirs.dirs TempHome writes, and the other
  // user folders fall back to defaults under HOME. The XDG homes, run and tmp come from the
  // variables TempHome sets, and $EXE gives .local/bin because XDG_BIN_HOME is unset.
  const std::pair<std::string_view, std::string> cases[] = {
      {"$HOME", home.home()},
      {"$DOWNLOAD", home / "Downloads"},
      {"$DESKTOP", home / "Desktop"},
      {"$DOCUMENT", home / "Documents"},
      {"$PICTURE", home / "Pictures"},  // not named in user-dirs.dirs: xdg-user-dirs' default
      {"$VIDEO", home / "Videos"},
      {"$AUDIO", home / "Music"},
      {"$PUBLIC", home / "Public"},
      {"$TEMPLATE", home / "Templates"},
      {"$CONFIG", home / ".config"},
      {"$DATA", home / ".local/share"},
      {"$LOCALDATA", home / ".local/share"},
      {"$CACHE", home / ".cache"},
      {"$LOG", home / ".local/state"},
      {"$RUNTIME", home / "run"},
      {"$TEMP", home / "tmp"},
      {"$FONT", home / ".local/share/fonts"},
      {"$EXE", home / ".local/bin"},
      {"$APPCONFIG", home / ".config/app.example.test"},
      {"$APPDATA", home / ".local/share/app.example.test"},
      {"$APPLOCALDATA", home / ".local/share/app.example.test"},
      {"$APPCACHE", home / ".cache/app.example.test"},
      {"$APPLOG", home / ".local/state/app.example.test"},
  };
  for (const auto& [variable, expected] : cases) EXPECT_EQ(resolved(variable), expected) << variable;
  // $RESOURCE does not follow HOME, so only that it is absolute is checked.
  EXPECT_TRUE(resolved("$RESOURCE").starts_with("/")) << resolved("$RESOURCE");
  // The 23 variables above plus $RESOURCE make 24; the loop then checks that variable_of maps each
  // base back to its own name.
  EXPECT_EQ(paths::base_variables().size(), 24u);
  for (const auto& v : paths::base_variables()) EXPECT_EQ(paths::variable_of(v.base), v.variable);
}

TEST(BaseDirectory, FollowsTheEnvironmentAsItIsNow) {
  vellumora::testing::TempHome home;
  // An unset or relative XDG value falls back to its default under HOME, an unset TMPDIR gives
  // /tmp, and a trailing slash on HOME is dropped.
  home.set("XDG_CONFIG_HOME", std::nullopt);
  home.set("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored, as XDG says
  home.set("TMPDIR", std::nullopt);
  home.set("HOME", home.home() + "/");
  EXPECT_EQ(resolved("$CONFIG"), home / ".config");
  EXPECT_EQ(resolved("$CACHE"), home / ".cache");
  EXPECT_EQ(resolved("$TEMP"), "/tmp");
  EXPECT_EQ(resolved("$HOME"), home.home());
  // A trailing slash on XDG_DATA_HOME is dropped too before the identifier is appended.
  home.set("XDG_DATA_HOME", "/elsewhere/data/");
  EXPECT_EQ(resolved("$APPDATA"), "/elsewhere/data/app.example.test");
}

TEST(BaseDirectory, UserDirsFileForms) {
  vellumora::testing::TempHome home;
  // Covers escaped quotes, leading blanks, $HOME-relative values with .. collapsed, an unquoted
  // value, a commented line, a repeated key and the root directory.
  home.write_user_dirs(
      "XDG_DOWNLOAD_DIR=\"/data/My \\\"Downloads\\\"\"\n"
      "  XDG_DESKTOP_DIR=\"$HOME/\"\n"          // turned off: never the whole home
      "XDG_DOCUMENTS_DIR=\"$HOME/A/../Docs/\"\n"
      "XDG_MUSIC_DIR=relative\n"                // not a form the file allows: the default
      "#XDG_PICTURES_DIR=\"/commented\"\n"
      "XDG_VIDEOS_DIR=\"/first\"\nXDG_VIDEOS_DIR=\"/second\"\n"
      "XDG_PUBLICSHARE_DIR=\"/\"\n");
  // The backslash-escaped quotes become literal quotes in the path.
  EXPECT_EQ(resolved("$DOWNLOAD"), "/data/My \"Downloads\"");
  EXPECT_EQ(resolved("$DESKTOP"), "error: base directory $DESKTOP is unavailable: turned off in user-dirs.dirs");
  EXPECT_EQ(resolved("$DOCUMENT"), home / "Docs");
  EXPECT_EQ(resolved("$AUDIO"), home / "Music");
  EXPECT_EQ(resolved("$PICTURE"), home / "Pictures");
  // When a key appears twice the later line wins.
  EXPECT_EQ(resolved("$VIDEO"), "/second");
  // A value of "/" gives an error rather than the default folder.
  EXPECT_TRUE(resolved("$PUBLIC").starts_with("error:"));
}

TEST(BaseDirectory, UnavailableBasesSayWhy) {
  vellumora::testing::TempHome home;
  home.set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(resolved("$RUNTIME"), "error: base directory $RUNTIME is unavailable: XDG_RUNTIME_DIR is not set");
  // Empty text, dot names, names with a slash and a name with an embedded NUL (which needs the
  // explicit length 3) all give the same message.
  for (std::string_view id : std::initializer_list<std::string_view>{"", ".", "..", "a/b", "../x", std::string_view("a\0b", 3)}) {
    auto dir = paths::base_directory(BaseDirectory::app_config, id);
    ASSERT_FALSE(dir) << id;
    EXPECT_EQ(dir.error().message, "base directory $APPCONFIG is unavailable: the application identifier is not a plain name");
  }
  EXPECT_TRUE(paths::base_directory(BaseDirectory::download, "").has_value());  // only app bases need it
}

TEST(BaseDirectory, NamesAPageMayUse) {
  EXPECT_EQ(paths::parse_base("$DOWNLOAD"), BaseDirectory::download);
  // parse_base accepts the $ form, a capitalised name, snake_case and short aliases, but
  // "$download" and "Downloads" fail, so the match is exact.
  EXPECT_EQ(paths::parse_base("Download"), BaseDirectory::download);
  EXPECT_EQ(paths::parse_base("AppLocalData"), BaseDirectory::app_local_data);
  EXPECT_EQ(paths::parse_base("app_cache"), BaseDirectory::app_cache);
  EXPECT_EQ(paths::parse_base("Executable"), BaseDirectory::executable);
  EXPECT_EQ(paths::parse_base("exe"), BaseDirectory::executable);
  for (std::string_view bad : {"", "$download", "$DOWNLOAD/", "Downloads", "$", "$EXECUTABLE", "7"})
    EXPECT_EQ(paths::parse_base(bad), std::nullopt) << bad;
  // base_from_variable needs the leading $.
  EXPECT_EQ(paths::base_from_variable("DOWNLOAD"), std::nullopt);
}

}  // namespace
