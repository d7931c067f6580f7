// The program's table, checked against the policy it must carry: every key, every grant, every
// scope. The table is resolved from the capability "default", so this is also the proof that the
// resolution yields exactly that policy.
#include "config/permissions/permission_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/permissions/remote_origin.hpp"

namespace vellumora::config {
namespace {

using platform::Json;
using platform::acl::LocalOrigin;
using platform::acl::PermissionTable;
using platform::acl::RemoteOrigin;

// Builds the 141 expected keys: five program commands under their bare names and 136 plugin
// commands as "plugin:<plugin>|<command>", with any "core:" prefix dropped from the plugin. Counts
// include 32 for window, 22 for menu and 16 for notification.
std::vector<std::string> expected_keys() {
  const std::vector<std::pair<std::string, std::vector<std::string>>> by_plugin = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "vellumora_version", "version"}},
      {"deep-link", {"get_current"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file",
        "read_text_file_lines", "read_text_file_lines_next", "scope-app-index",
        "scope-app-recursive", "write", "write_file", "write_text_file"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
        "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
        "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
        "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission",
        "show"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
        "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                   "webview_size"}},
      {"window",
       {"activity_name", "available_monitors", "center", "current_monitor", "cursor_position",
        "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
        "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
        "primary_monitor", "scale_factor", "scene_identifier", "set_badge_label", "set_focus",
        "set_title", "theme", "title"}},
  };
  std::vector<std::string> keys = {"claude_generate", "claude_status", "jump_room",
                                   "render_complete", "set_dock_badge"};
  for (const auto& [plugin, commands] : by_plugin) {
    for (const std::string& command : commands) keys.push_back("plugin:" + plugin + "|" + command);
  }
  std::ranges::sort(keys);  // byte order puts "render_complete" after the "plugin:" keys
  return keys;
}

// These 15 keys are reached through two paths and hold four grants. The other 126 hold two, so the
// table has 141 × 2 + 15 × 2 = 312 grants.
const std::set<std::string> TWO_PAIR_KEYS = {
    "plugin:deep-link|get_current",
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:notification|is_permission_granted",
    "plugin:notification|notify",
    "plugin:notification|request_permission",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
};

// Id 1 covers exactly the three commands that fs's allow-write-file lists, and id 2 the one
// command of allow-write-text-file. Every other key has no command scope.
const std::map<std::string, std::uint64_t> SCOPE_IDS = {
    {"plugin:fs|open", 1},
    {"plugin:fs|write", 1},
    {"plugin:fs|write_file", 1},
    {"plugin:fs|write_text_file", 2},
};

class PermissionTableTest : public ::testing::Test {
 protected:
  // Uses build_permission_table, so these tests check the table the program itself builds, not a
  // resolution done here.
  static void SetUpTestSuite() {
    auto built = build_permission_table();
    ASSERT_TRUE(built) << built.error().message;
    table_ = new PermissionTable(std::move(*built));
  }
  static void TearDownTestSuite() { delete table_; }
  static inline PermissionTable* table_ = nullptr;
};

// No denials reach the table.
TEST_F(PermissionTableTest, HoldsExactlyTheGrantedKeys) {
  std::vector<std::string> keys;
  for (const auto& [key, grants] : table_->allowed) keys.push_back(key);
  EXPECT_EQ(keys.size(), 141u);
  EXPECT_EQ(keys, expected_keys());
  EXPECT_TRUE(table_->denied.empty());
}

// Grants alternate by index: even grants are local and odd grants are remote with the production
// pattern text, all for window "main" only, with no web view patterns. Grants of the same key
// share that key's scope id.
TEST_F(PermissionTableTest, EveryKeyHoldsLocalRemotePairsForWindowMain) {
  std::size_t grants_seen = 0;
  std::set<const void*> patterns;
  for (const auto& [key, grants] : table_->allowed) {
    SCOPED_TRACE(key);
    ASSERT_EQ(grants.size(), TWO_PAIR_KEYS.contains(key) ? 4u : 2u);
    const auto scope = SCOPE_IDS.find(key);
    for (std::size_t i = 0; i < grants.size(); ++i) {
      const auto& grant = grants[i];
      if (i % 2 == 0) {
        EXPECT_TRUE(std::holds_alternative<LocalOrigin>(grant.origin));
      } else {
        const auto* remote = std::get_if<RemoteOrigin>(&grant.origin);
        ASSERT_NE(remote, nullptr);
        EXPECT_EQ(remote->text, REMOTE_ORIGIN_PATTERN);
        ASSERT_NE(remote->pattern, nullptr);
        // Collecting the pattern addresses shows whether remote grants share a compiled pattern:
        // 312 grants give 156 remote ones.
        patterns.insert(remote->pattern.get());
      }
      ASSERT_EQ(grant.windows.size(), 1u);
      EXPECT_EQ(grant.windows[0].text, "main");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_EQ(grant.scope_id,
                scope == SCOPE_IDS.end() ? std::nullopt : std::optional(scope->second));
    }
    grants_seen += grants.size();
  }
  EXPECT_EQ(grants_seen, 312u);
  EXPECT_EQ(patterns.size(), 156u);  // every remote grant compiled its own
}

// Ids 1 and 2 hold equal folder lists in separate storage. fs has a plugin scope entry, but both
// of its lists are empty.
TEST_F(PermissionTableTest, CarriesTheTwoFolderScopesAndTheEmptyFileScope) {
  const std::vector<Json> folders = {Json{{"path", "$DOWNLOAD/**"}},
                                     Json{{"path", "$DESKTOP/**"}},
                                     Json{{"path", "$DOCUMENT/**"}}};
  ASSERT_EQ(table_->command_scopes.size(), 2u);
  for (std::uint64_t id : {1u, 2u}) {
    ASSERT_TRUE(table_->command_scopes.contains(id));
    EXPECT_EQ(table_->command_scopes.at(id).allow, folders) << id;
    EXPECT_TRUE(table_->command_scopes.at(id).deny.empty()) << id;
  }
  EXPECT_NE(&table_->command_scopes.at(1).allow, &table_->command_scopes.at(2).allow);

  ASSERT_EQ(table_->plugin_scopes.size(), 1u);
  ASSERT_TRUE(table_->plugin_scopes.contains("fs"));
  EXPECT_TRUE(table_->plugin_scopes.at("fs").allow.empty());
  EXPECT_TRUE(table_->plugin_scopes.at("fs").deny.empty());
}

// Each call to build_remote_origin_pattern compiles a fresh pattern. The returned value holds the
// only reference to it, so use_count is 1, and two calls never share one.
TEST(RemoteOriginPattern, IsTheProductionOriginFollowedByAnyPath) {
  EXPECT_EQ(REMOTE_ORIGIN_PATTERN, std::string(PRODUCTION_ORIGIN) + "/*");
  auto first = build_remote_origin_pattern();
  auto second = build_remote_origin_pattern();
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(second);
  EXPECT_EQ(first->text, REMOTE_ORIGIN_PATTERN);
  EXPECT_EQ(first->pattern.use_count(), 1);
  EXPECT_NE(first->pattern, second->pattern);
}

}  // namespace
}  // namespace vellumora::config
