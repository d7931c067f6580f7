// The check's decisions that do not depend on URL matching; remote pages against the real pattern
// are covered with the program's own table.
#include "platform/acl/access_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::acl {
namespace {

// Assumes the text compiles; every pattern used in this file is valid.
LabelPattern label(std::string_view text) { return compile_label_pattern(text).value(); }

// The grant's fields are origin, window patterns, webview patterns and an optional scope id that
// points into the table's command_scopes.
CommandGrant local_grant(std::vector<std::string_view> windows,
                         std::vector<std::string_view> webviews = {},
                         std::optional<std::uint64_t> scope_id = std::nullopt) {
  CommandGrant grant{LocalOrigin{}, {}, {}, scope_id};
  for (auto w : windows) grant.windows.push_back(label(w));
  for (auto v : webviews) grant.webviews.push_back(label(v));
  return grant;
}

// A remote grant that no call here can satisfy: there is no page URL to test.
CommandGrant remote_grant() {
  // Its origin carries no page to test, so the local calls below can never match it.
  return CommandGrant{RemoteOrigin{nullptr, "https://studio.test/*"}, {label("main")}, {}, {}};
}

// A scope whose first list holds the single object {"path": path}; comparing these by value shows
// which scopes were collected.
CommandScope scope_of(std::string_view path) { return {{Json{{"path", path}}}, {}}; }

// Admitted hands out pointers into the table; copying them lets EXPECT_EQ compare the contents and
// their order.
std::vector<CommandScope> scope_values(const Admitted& admitted) {
  std::vector<CommandScope> values;
  for (const CommandScope* scope : admitted.scopes()) values.push_back(*scope);
  return values;
}

CallContext local_call(std::string_view key, std::string_view window = "main",
                       std::string_view webview = "main") {
  // The second argument marks the call as coming from the local page, with no page URL; the remote
  // case below passes false.
  return CallContext{key, true, nullptr, window, webview};
}

// command_key joins a plugin and a command as "plugin:<plugin>|<command>". plugin_of_key gives
// nullopt for a bare name and for "plugin:fs", which has no '|'.
TEST(CommandKey, FormsAndSplitsKeys) {
  EXPECT_EQ(command_key("window", "set_title"), "plugin:window|set_title");
  EXPECT_EQ(command_key(std::nullopt, "claude_status"), "claude_status");
  EXPECT_EQ(plugin_of_key("plugin:fs|write_file"), "fs");
  EXPECT_EQ(plugin_of_key("plugin:deep-link|get_current"), "deep-link");
  EXPECT_EQ(plugin_of_key("claude_status"), std::nullopt);
  EXPECT_EQ(plugin_of_key("plugin:fs"), std::nullopt);
}

TEST(AccessCheck, RefusesAnUnknownKey) {
  PermissionTable table;
  table.allowed["plugin:window|set_title"] = {local_grant({"main"})};
  table.allowed["jump_room"] = {local_grant({"main"})};
  // A plugin command keeps the check's own words; any other name gets the dispatcher's.
  struct Case {
    std::string key;
    std::string message;
  } cases[] = {
      {"plugin:window|close", "command plugin:window|close not found"},
      {"Jump_room", "Command Jump_room not found"},
      {"jump_room ", "Command jump_room  not found"},
      {"jump-room", "Command jump-room not found"},
      {"plugin:window", "Command plugin:window not found"},
  };
  // Keys match exactly, so a change of case, a trailing space or a dash instead of an underscore
  // each count as unknown. Every refusal comes from "acl".
  for (const auto& c : cases) {
    auto result = check_access(table, local_call(c.key));
    ASSERT_FALSE(result) << c.key;
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().source, "acl");
  }
}

// Both grants are listed under "k", but a local call matches only the local one. That grant has no
// scope id, so the count is 1 and no scopes are collected.
TEST(AccessCheck, AdmitsOnlyMatchingOriginAndLabels) {
  PermissionTable table;
  table.allowed["k"] = {local_grant({"main"}), remote_grant()};

  auto admitted = check_access(table, local_call("k"));
  ASSERT_TRUE(admitted);
  ASSERT_EQ(admitted->grant_count(), 1u);
  EXPECT_TRUE(std::holds_alternative<LocalOrigin>(admitted->grant(0).origin));
  EXPECT_TRUE(admitted->scopes().empty());

  // The webview label still matches; the window "settings" is what the window pattern "main"
  // refuses.
  auto other_window = check_access(table, local_call("k", "settings", "main"));
  ASSERT_FALSE(other_window);
  EXPECT_EQ(other_window.error().message,
            "command k not allowed on window \"settings\", webview \"main\", local page");

  // A remote page is not the local page, and without a URL no pattern can match it.
  auto remote = check_access(table, CallContext{"k", false, nullptr, "main", "main"});
  ASSERT_FALSE(remote);
  EXPECT_EQ(remote.error().message,
            "command k not allowed on window \"main\", webview \"main\", no page URL");
}

// The grant names no windows and only a webview pattern. The label "panel-1" counts when it is the
// webview and not when it is the window.
TEST(AccessCheck, WebviewPatternsAdmitInAnyWindow) {
  PermissionTable table;
  table.allowed["k"] = {local_grant({}, {"panel-*"})};
  EXPECT_TRUE(check_access(table, local_call("k", "anywhere", "panel-1")));
  EXPECT_FALSE(check_access(table, local_call("k", "panel-1", "main")));
}

// A matching denial refuses the call before the "*" grant that would admit it is looked at.
TEST(AccessCheck, DeniedGrantsComeFirst) {
  PermissionTable table;
  table.allowed["k"] = {local_grant({"*"})};
  table.denied["k"] = {local_grant({"kiosk"})};

  auto refused = check_access(table, local_call("k", "kiosk"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "command k denied on window \"kiosk\", webview \"main\", local page");
  // A denial that does not match the call leaves the grants to decide.
  EXPECT_TRUE(check_access(table, local_call("k", "main")));

  // Even with no grants left for "k", the denial message wins over "not found".
  table.allowed.clear();
  EXPECT_EQ(check_access(table, local_call("k", "kiosk")).error().message,
            "command k denied on window \"kiosk\", webview \"main\", local page");
}

// Four grants match the window "main" (ids 2, 1, 2, none); the id 3 grant is for "other". Scopes
// follow first appearance without repeats, 2 then 1, and the grant without an id adds none. The
// plugin scope for "fs" comes last, and the "window" one is ignored.
TEST(AccessCheck, CollectsScopesOfMatchingGrantsThenThePluginScope) {
  PermissionTable table;
  const std::string key = "plugin:fs|write_file";
  table.allowed[key] = {local_grant({"main"}, {}, 2), local_grant({"other"}, {}, 3),
                        local_grant({"main"}, {}, 1), local_grant({"main"}, {}, 2),
                        local_grant({"main"})};
  table.command_scopes[1] = scope_of("$DOWNLOAD/**");
  table.command_scopes[2] = scope_of("$DESKTOP/**");
  table.command_scopes[3] = scope_of("$HOME/**");
  table.plugin_scopes["fs"] = scope_of("$TEMP/**");
  table.plugin_scopes["window"] = scope_of("unrelated");

  auto admitted = check_access(table, local_call(key));
  ASSERT_TRUE(admitted);
  EXPECT_EQ(admitted->grant_count(), 4u);
  const std::vector<CommandScope> expected = {scope_of("$DESKTOP/**"), scope_of("$DOWNLOAD/**"),
                                              scope_of("$TEMP/**")};
  EXPECT_EQ(scope_values(*admitted), expected);

  // A bare key has no plugin and so no plugin scope.
  table.allowed["claude_status"] = {local_grant({"main"})};
  auto bare = check_access(table, local_call("claude_status"));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->scopes().empty());
}

// The first 64 positions are held inline and the rest apart: grants on both sides of the seam.
TEST(AccessCheck, KeysWithManyGrantsKeepTheirMatchesInOrder) {
  // 200 grants on the window "other"; positions 0, 63, 64, 130 and 199, plus 131 below, are moved
  // to "main" with their own scope ids.
  PermissionTable table;
  std::vector<CommandGrant>& grants = table.allowed["plugin:fs|write"];
  for (std::uint64_t i = 0; i < 200; ++i) grants.push_back(local_grant({"other"}, {}, i));
  for (std::uint64_t i : {0u, 63u, 64u, 130u, 199u}) {
    grants[i] = local_grant({"main"}, {}, i);
    table.command_scopes[i] = scope_of("$HOME/" + std::to_string(i));
  }
  grants[131] = local_grant({"main"}, {}, 64);  // an id named again adds no scope

  auto admitted = check_access(table, local_call("plugin:fs|write"));
  ASSERT_TRUE(admitted);
  ASSERT_EQ(admitted->grant_count(), 6u);
  // Grant order is kept, so 64 shows up twice: once at position 64, and again at 131 between 130
  // and 199.
  const std::vector<std::uint64_t> ids = {0, 63, 64, 130, 64, 199};
  for (std::size_t n = 0; n < ids.size(); ++n) EXPECT_EQ(admitted->grant(n).scope_id, ids[n]) << n;
  const std::vector<CommandScope> expected = {scope_of("$HOME/0"), scope_of("$HOME/63"), scope_of("$HOME/64"),
                                              scope_of("$HOME/130"), scope_of("$HOME/199")};
  EXPECT_EQ(scope_values(*admitted), expected);
}

// Id 7 has no entry in command_scopes, and the call is refused rather than admitted without a
// scope.
TEST(AccessCheck, RefusesAGrantWhoseScopeIsMissing) {
  PermissionTable table;
  table.allowed["plugin:fs|write"] = {local_grant({"main"}, {}, 7)};
  auto result = check_access(table, local_call("plugin:fs|write"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "command plugin:fs|write names scope 7, which the permission table does not hold");
}

}  // namespace
}  // namespace platform::acl
