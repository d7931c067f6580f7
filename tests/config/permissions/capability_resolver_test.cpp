/*
 * Runs resolve_capability against a small hand-built catalogue set, not the program's. fixture
 * supplies a core window catalogue that the "core" catalogue reaches only through its default
 * group, a "files" plugin with a scope rule and a two-group cycle, and an "__app-acl__" catalogue
 * with no default group. capability wraps the permissions under test with the window patterns
 * "main" and "aux-*". expect_pair checks that each permission yields a local grant followed by a
 * remote one. The tests cover how keys are named, grants repeated through two paths, denials,
 * numbering of command scopes, plugin scopes and each resolution error message.
 */
#include "config/permissions/capability_resolver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/permissions/catalog_rules.hpp"

namespace vellumora::config {
namespace {

using platform::Json;
using platform::acl::CommandGrant;
using platform::acl::LocalOrigin;
using platform::acl::PermissionCatalogs;
using platform::acl::RemoteOrigin;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The remote origin pattern every case resolves with; expect_pair compares each remote grant's
// text with it.
constexpr std::string_view REMOTE = "https://studio.test/*";

// A small world: a core facility, a plugin with a scope rule, and the program's catalogue.
PermissionCatalogs fixture() {
  // In "core:win", add_command_rules adds rules for close and set_title, which the rest of the
  // fixture reaches as allow-set-title and deny-close. The default group of "files" reaches across
  // to "core:win:deny-close", so a denial arrives through a plugin's default group.
  PermissionCatalogs catalogs;
  auto& win = catalogs["core:win"];
  catalog::add_command_rules(win, std::vector<std::string_view>{"close", "set_title"});
  win.default_group = catalog::group("default", {"allow-set-title"});
  catalogs["core"].default_group = catalog::group("default", {"core:win:default"});

  auto& files = catalogs["files"];
  catalog::add_command_rules(files, std::vector<std::string_view>{"read", "write"});
  catalog::add_scope_rule(files, "scope-home", {Json{{"path", "$HOME"}}});
  catalog::add_group(files, "read-home", {"allow-read", "scope-home"});
  catalog::add_group(files, "loop-a", {"loop-b"});
  catalog::add_group(files, "loop-b", {"loop-a"});
  files.default_group = catalog::group("default", {"read-home", "core:win:deny-close"});

  catalog::add_command_rules(catalogs["__app-acl__"], std::vector<std::string_view>{"ping"});
  return catalogs;
}

// Fixes the capability name and the two window patterns, and leaves the third field empty, so the
// tests vary only the permission list.
Capability capability(std::vector<CapabilityPermission> permissions) {
  return Capability{"test", {"main", "aux-*"}, {}, std::move(permissions)};
}

// Checks the two grants starting at index at: a local origin, then a remote origin carrying REMOTE
// and a compiled pattern. Both must carry the two window patterns in capability order, no web view
// patterns and the given scope id. An ASSERT here returns only from this helper.
void expect_pair(const std::vector<CommandGrant>& grants, std::size_t at,
                 std::optional<std::uint64_t> scope_id) {
  ASSERT_GE(grants.size(), at + 2);
  EXPECT_TRUE(std::holds_alternative<LocalOrigin>(grants[at].origin));
  const auto* remote = std::get_if<RemoteOrigin>(&grants[at + 1].origin);
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->text, REMOTE);
  EXPECT_NE(remote->pattern, nullptr);
  for (std::size_t i : {at, at + 1}) {
    ASSERT_EQ(grants[i].windows.size(), 2u);
    EXPECT_EQ(grants[i].windows[0].text, "main");
    EXPECT_EQ(grants[i].windows[1].text, "aux-*");
    EXPECT_TRUE(grants[i].webviews.empty());
    EXPECT_EQ(grants[i].scope_id, scope_id);
  }
}

TEST(ResolveCapability, FollowsGroupsAndReferencesToKeyedPairs) {
  const platform::acl::CommandScope home{{Json{{"path", "$HOME/**"}}}, {}};
  auto table = resolve_capability(fixture(),
                                  capability({{"core:default", {}},
                                              {"files:default", {}},
                                              {"files:allow-write", home},
                                              {"core:win:allow-set-title", {}},
                                              {"__app-acl__:allow-ping", {}}}),
                                  REMOTE);
  ASSERT_TRUE(table) << table.error().message;

  std::vector<std::string> keys;
  for (const auto& [key, grants] : table->allowed) keys.push_back(key);
  // Keys come out in byte order. A command of "__app-acl__" is keyed by its bare name, and other
  // catalogues become "plugin:<name>|<command>" with any "core:" prefix dropped, so "core:win"
  // gives "plugin:win|set_title".
  EXPECT_THAT(keys, ElementsAre("ping", "plugin:files|read", "plugin:files|write",
                                "plugin:win|set_title"));
  expect_pair(table->allowed.at("ping"), 0, std::nullopt);
  expect_pair(table->allowed.at("plugin:files|read"), 0, std::nullopt);
  // Only the direct "files:allow-write" carried a scope, so write gets command scope 1. read,
  // reached through files:default and then read-home, has none.
  expect_pair(table->allowed.at("plugin:files|write"), 0, 1);
  // Reached twice: once through "core", once directly.
  const auto& title = table->allowed.at("plugin:win|set_title");
  // set_title is reached through core:default, then core:win:default, then allow-set-title, and
  // again directly. That gives two local/remote pairs, at indices 0 and 2.
  EXPECT_EQ(title.size(), 4u);
  expect_pair(title, 0, std::nullopt);
  expect_pair(title, 2, std::nullopt);

  ASSERT_EQ(table->denied.size(), 1u);
  // deny-close, reached through files:default, lands in the denied map as a single pair and not in
  // allowed.
  expect_pair(table->denied.at("plugin:win|close"), 0, std::nullopt);

  ASSERT_EQ(table->command_scopes.size(), 1u);
  EXPECT_EQ(table->command_scopes.at(1), home);
  // The scope rule reached through "read-home" widens the plugin's own scope.
  ASSERT_EQ(table->plugin_scopes.size(), 1u);
  EXPECT_THAT(table->plugin_scopes.at("files").allow, ElementsAre(Json{{"path", "$HOME"}}));
  EXPECT_TRUE(table->plugin_scopes.at("files").deny.empty());
}

// Two permissions with identical scope content still get separate ids, 1 and 2, and two stored
// scopes, numbered in permission order. Reaching "files" creates its plugin scope entry even
// though no scope rule was reached, and that entry's allow list is empty.
TEST(ResolveCapability, ScopeIdsCountUpAndPluginScopesExistWhenReached) {
  const platform::acl::CommandScope scope{{Json{{"path", "$X"}}}, {}};
  auto table = resolve_capability(
      fixture(), capability({{"files:allow-read", scope}, {"files:allow-write", scope}}), REMOTE);
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_EQ(table->allowed.at("plugin:files|read")[0].scope_id, 1u);
  EXPECT_EQ(table->allowed.at("plugin:files|write")[0].scope_id, 2u);
  EXPECT_EQ(table->command_scopes.size(), 2u);
  ASSERT_TRUE(table->plugin_scopes.contains("files"));
  EXPECT_TRUE(table->plugin_scopes.at("files").allow.empty());
}

TEST(ResolveCapability, ReportsWhatCannotBeResolved) {
  struct Case {
    std::string permission;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"nowhere:default", "no catalogue \"nowhere\""},
      {"files:allow-delete", "no rule or group \"allow-delete\" in catalogue \"files\""},
      {"__app-acl__:default", "catalogue \"__app-acl__\" has no default group"},
      {"files:loop-a", "group \"files:loop-a\" contains itself"},
      {"allow-read", "the identifier names no catalogue"},
  };
  for (const Case& c : cases) {
    // Every error message starts with permission "<identifier>": and then gives the specific
    // reason.
    auto table = resolve_capability(fixture(), capability({{c.permission, {}}}), REMOTE);
    ASSERT_FALSE(table) << c.permission;
    EXPECT_THAT(table.error().message, HasSubstr("permission \"" + c.permission + "\": "));
    EXPECT_THAT(table.error().message, HasSubstr(c.message));
  }
}

// A Capability built directly with one empty window label fails at the label pattern. A remote
// pattern ending in "(" fails to compile, and the message quotes that pattern in full.
TEST(ResolveCapability, FailsOnPatternsThatDoNotCompile) {
  auto bad_window = resolve_capability(
      fixture(), Capability{"test", {""}, {}, {{"files:allow-read", {}}}}, REMOTE);
  ASSERT_FALSE(bad_window);
  EXPECT_THAT(bad_window.error().message, HasSubstr("label pattern is empty"));

  auto bad_origin =
      resolve_capability(fixture(), capability({{"files:allow-read", {}}}), "https://studio.test/(");
  ASSERT_FALSE(bad_origin);
  EXPECT_THAT(bad_origin.error().message,
              HasSubstr("remote origin pattern \"https://studio.test/(\" does not compile"));
}

}  // namespace
}  // namespace vellumora::config
