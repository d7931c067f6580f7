/*
 * Checks the catalogue set the program builds, which is built once per suite and shared read-only
 * by every test. It covers the shape of each catalogue and its place in iteration order, field
 * invariants common to all rules and groups, and the allow-/deny- naming pattern with its listed
 * exceptions. It also pins the contents of particular rules, file bundles, file scope rules and
 * groups, checks that every group member resolves, and fixes the stored order of default groups.
 * The last test resolves fs:deny-default to show that it grants and denies nothing.
 */
#include "config/permissions/permission_catalogs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "config/permissions/capability_resolver.hpp"

namespace vellumora::config {
namespace {

using platform::Json;
using platform::acl::PermissionCatalog;
using platform::acl::PermissionCatalogs;
using platform::acl::PermissionRule;
using Strings = std::vector<std::string>;
using ::testing::ElementsAre;

// The helpers use at(), so a missing catalogue, rule or group throws std::out_of_range, which
// gtest reports as a failure of the running test.
class PermissionCatalogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { catalogs_ = new PermissionCatalogs(build_permission_catalogs()); }
  static void TearDownTestSuite() { delete catalogs_; }

  static const PermissionCatalog& catalog(const std::string& key) { return catalogs_->at(key); }
  static const PermissionRule& rule(const std::string& key, const std::string& id) {
    return catalog(key).rules.at(id);
  }
  // Wraps each text as a {"path": text} object, the form the fs scope rules store.
  static std::vector<Json> paths(std::initializer_list<std::string_view> texts) {
    std::vector<Json> out;
    for (auto t : texts) out.push_back(Json{{"path", t}});
    return out;
  }

  static inline PermissionCatalogs* catalogs_ = nullptr;
};

TEST_F(PermissionCatalogsTest, HoldsTheEighteenCataloguesInByteOrder) {
  struct Shape {
    std::string key;
    // Counts of rules and named groups, and the member count of the default group, or nullopt when
    // the catalogue has none.
    std::size_t rules, named_groups;
    std::optional<std::size_t> default_members;
  };
  // Listed in byte order, which the map iterates in: "__app-acl__" comes first because '_' sorts
  // before 'c', and "core" comes before "core:app" because it is a prefix of it.
  const std::vector<Shape> expected = {
      {"__app-acl__", 10, 0, std::nullopt}, {"core", 0, 0, 9},
      {"core:app", 30, 0, 8},               {"core:event", 8, 0, 4},
      {"core:image", 10, 0, 5},             {"core:menu", 44, 0, 22},
      {"core:path", 16, 0, 8},              {"core:resources", 2, 0, 1},
      {"core:tray", 24, 0, 12},             {"core:webview", 36, 0, 4},
      {"core:window", 156, 0, 28},          {"deep-link", 8, 0, 1},
      {"dialog", 10, 0, 3},                 {"fs", 140, 151, 3},
      {"notification", 32, 0, 16},          {"process", 4, 0, 2},
      {"shell", 10, 0, 1},                  {"updater", 8, 0, 4},
  };
  ASSERT_EQ(catalogs_->size(), expected.size());
  // i walks expected alongside the map. The size ASSERT above keeps it in range.
  std::size_t rules = 0, groups = 0, defaults = 0, i = 0;
  for (const auto& [key, cat] : *catalogs_) {
    const Shape& shape = expected[i++];
    EXPECT_EQ(key, shape.key);
    EXPECT_EQ(cat.rules.size(), shape.rules) << key;
    EXPECT_EQ(cat.named_groups.size(), shape.named_groups) << key;
    ASSERT_EQ(cat.default_group.has_value(), shape.default_members.has_value()) << key;
    if (cat.default_group) {
      EXPECT_EQ(cat.default_group->members.size(), *shape.default_members) << key;
    }
    rules += cat.rules.size();
    groups += cat.named_groups.size();
    defaults += cat.default_group ? 1 : 0;
  }
  // The rule counts above add up to 548. All 151 named groups belong to fs, and every catalogue
  // except "__app-acl__" has a default group, giving 17.
  EXPECT_EQ(rules, 548u);
  EXPECT_EQ(groups, 151u);
  EXPECT_EQ(defaults, 17u);

  EXPECT_FALSE(catalogs_->contains("app"));
  EXPECT_FALSE(catalogs_->contains("window"));
  // "core" holds no rules of its own, only a default group whose nine members name other
  // catalogues.
  EXPECT_TRUE(catalog("core").rules.empty());
}

// For every catalogue: no global scope schema, and each rule's identifier equals its map key. A
// deny- rule allows nothing, an allow- rule denies nothing, the optional metadata is absent and no
// rule has a deny scope. Only fs scope- rules carry an allow scope, and those list no commands.
TEST_F(PermissionCatalogsTest, EveryRuleAndGroupKeepsTheInvariants) {
  for (const auto& [key, cat] : *catalogs_) {
    EXPECT_FALSE(cat.global_scope_schema) << key;
    for (const auto& [id, r] : cat.rules) {
      SCOPED_TRACE(key + " " + id);
      EXPECT_EQ(r.identifier, id);
      if (id.starts_with("deny-")) {
        EXPECT_TRUE(r.commands_allowed.empty());
      }
      if (id.starts_with("allow-")) {
        EXPECT_TRUE(r.commands_denied.empty());
      }
      EXPECT_FALSE(r.description);
      EXPECT_FALSE(r.platforms);
      EXPECT_FALSE(r.version);
      EXPECT_FALSE(r.scope_deny);
      if (r.scope_allow) {
        EXPECT_EQ(key, "fs");
        EXPECT_TRUE(id.starts_with("scope-"));
        EXPECT_TRUE(r.commands_allowed.empty() && r.commands_denied.empty());
      }
    }
    if (cat.default_group) {
      EXPECT_EQ(cat.default_group->identifier, "default") << key;
      // The group description is a plain string, compared with the empty string rather than
      // checked for absence.
      EXPECT_EQ(cat.default_group->description, "") << key;
    }
    for (const auto& [id, g] : cat.named_groups) {
      EXPECT_EQ(g.identifier, id);
      EXPECT_EQ(g.description, "");
    }
  }
}

// Only the listed rules may depart from "allow-"/"deny-" + command with "-" for "_".
TEST_F(PermissionCatalogsTest, RulesFollowThePatternSaveTheListedDepartures) {
  // The dialog ask/confirm rules and the two fs rules with more than one command depart from the
  // pattern. The two webview-data rules list no command at all.
  const std::set<std::pair<std::string, std::string>> departures = {
      {"dialog", "allow-ask"},          {"dialog", "allow-confirm"},
      {"dialog", "deny-ask"},           {"dialog", "deny-confirm"},
      {"fs", "allow-read-text-file-lines"}, {"fs", "allow-write-file"},
      {"fs", "deny-webview-data-linux"},    {"fs", "deny-webview-data-windows"},
  };
  std::size_t scope_rules = 0;
  for (const auto& [key, cat] : *catalogs_) {
    for (const auto& [id, r] : cat.rules) {
      if (departures.contains({key, id})) continue;
      const bool allow = id.starts_with("allow-");
      // Rules with neither prefix are skipped for the name check, but scope rules among them are
      // counted.
      if (!allow && !id.starts_with("deny-")) {
        EXPECT_EQ(key, "fs") << id;  // bundles, scope rules and "scope" are the file plugin's
        scope_rules += r.scope_allow ? 1 : 0;
        continue;
      }
      const Strings& commands = allow ? r.commands_allowed : r.commands_denied;
      // Exactly one command. For example, a rule naming "read_text_file" must be called
      // "allow-read-text-file".
      ASSERT_EQ(commands.size(), 1u) << key << " " << id;
      std::string dashed = commands[0];
      std::ranges::replace(dashed, '_', '-');
      EXPECT_EQ(id, (allow ? "allow-" : "deny-") + dashed) << key;
      // Each command has both rules.
      EXPECT_TRUE(cat.rules.contains((allow ? "deny-" : "allow-") + dashed)) << key << " " << id;
    }
  }
  // 75 of the rules with neither prefix carry an allow scope.
  EXPECT_EQ(scope_rules, 75u);
}

// The dialog ask and confirm rules grant or deny "message", and no dialog rule names any command
// other than message, open or save.
TEST_F(PermissionCatalogsTest, KeepsTheDepartures) {
  for (const std::string id : {"allow-ask", "allow-confirm"}) {
    EXPECT_THAT(rule("dialog", id).commands_allowed, ElementsAre("message"));
    EXPECT_TRUE(rule("dialog", id).commands_denied.empty());
  }
  for (const std::string id : {"deny-ask", "deny-confirm"}) {
    EXPECT_TRUE(rule("dialog", id).commands_allowed.empty());
    EXPECT_THAT(rule("dialog", id).commands_denied, ElementsAre("message"));
  }
  for (const auto& [id, r] : catalog("dialog").rules) {
    for (const auto* list : {&r.commands_allowed, &r.commands_denied}) {
      for (const std::string& command : *list) EXPECT_THAT(command, ::testing::AnyOf("message", "open", "save"));
    }
  }

  for (const std::string key : {"core:image", "core:menu", "core:tray"}) {
    EXPECT_THAT(rule(key, "allow-new").commands_allowed, ElementsAre("new")) << key;
  }

  // allow-write-file lists three commands, which is why write_file, open and write share one
  // command scope in the program's table.
  EXPECT_THAT(rule("fs", "allow-read-text-file-lines").commands_allowed,
              ElementsAre("read_text_file_lines", "read_text_file_lines_next"));
  EXPECT_THAT(rule("fs", "allow-write-file").commands_allowed,
              ElementsAre("write_file", "open", "write"));
  EXPECT_THAT(rule("fs", "allow-write-text-file").commands_allowed,
              ElementsAre("write_text_file"));
  // These three rules carry neither commands nor a scope, so reaching them adds nothing.
  for (const std::string id : {"deny-webview-data-linux", "deny-webview-data-windows", "scope"}) {
    const PermissionRule& r = rule("fs", id);
    EXPECT_TRUE(r.commands_allowed.empty() && r.commands_denied.empty() && !r.scope_allow) << id;
  }

  EXPECT_THAT(rule("core:app", "allow-vellumora-version").commands_allowed,
              ElementsAre("vellumora_version"));
  EXPECT_THAT(rule("core:app", "deny-vellumora-version").commands_denied,
              ElementsAre("vellumora_version"));
}

// Bundles list their members in this order. Some members are scope-rule names such as
// "scope-app-index", listed among the commands, which is why the program's table has keys like
// "plugin:fs|scope-app-index".
TEST_F(PermissionCatalogsTest, FileBundlesListTheirCommandsInOrder) {
  EXPECT_THAT(rule("fs", "create-app-specific-dirs").commands_allowed,
              ElementsAre("mkdir", "scope-app-index"));
  EXPECT_THAT(rule("fs", "read-app-specific-dirs-recursive").commands_allowed,
              ElementsAre("read_dir", "read_file", "read_text_file", "read_text_file_lines",
                          "read_text_file_lines_next", "exists", "scope-app-recursive"));
  EXPECT_THAT(rule("fs", "read-all").commands_allowed,
              ElementsAre("read_dir", "read_file", "read", "open", "read_text_file",
                          "read_text_file_lines", "read_text_file_lines_next", "seek", "stat",
                          "lstat", "fstat", "exists", "watch", "unwatch"));
  EXPECT_THAT(rule("fs", "read-meta").commands_allowed,
              ElementsAre("read_dir", "stat", "lstat", "fstat", "exists", "size"));
  EXPECT_THAT(rule("fs", "write-files").commands_allowed,
              ElementsAre("create", "copy_file", "remove", "rename", "truncate", "ftruncate",
                          "write", "write_file", "write_text_file"));
  for (const std::string id : {"read-dirs", "read-files", "write-all"}) {
    EXPECT_FALSE(rule("fs", id).commands_allowed.empty()) << id;
  }
}

TEST_F(PermissionCatalogsTest, FileScopeRulesArePerBase) {
  EXPECT_EQ(rule("fs", "scope-app-index").scope_allow,
            paths({"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}));
  EXPECT_EQ(rule("fs", "scope-app-recursive").scope_allow,
            paths({"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA",
                   "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"}));
  EXPECT_EQ(rule("fs", "scope-app").scope_allow->size(), 10u);
  EXPECT_EQ(rule("fs", "scope-download-recursive").scope_allow,
            paths({"$DOWNLOAD", "$DOWNLOAD/**"}));
  EXPECT_EQ(rule("fs", "scope-applocaldata").scope_allow,
            paths({"$APPLOCALDATA", "$APPLOCALDATA/*"}));
  EXPECT_EQ(rule("fs", "scope-video-index").scope_allow, paths({"$VIDEO"}));
}

// Each named group pairs one bundle with one scope rule, apart from deny-default, which joins the
// two rules that list nothing.
TEST_F(PermissionCatalogsTest, FileGroupsArePerBase) {
  const auto& groups = catalog("fs").named_groups;
  EXPECT_THAT(groups.at("allow-app-meta").members, ElementsAre("read-meta", "scope-app-index"));
  EXPECT_THAT(groups.at("allow-appcache-read").members, ElementsAre("read-all", "scope-appcache"));
  EXPECT_THAT(groups.at("allow-download-write-recursive").members,
              ElementsAre("write-all", "scope-download-recursive"));
  EXPECT_THAT(groups.at("allow-video-meta-recursive").members,
              ElementsAre("read-meta", "scope-video-recursive"));
  EXPECT_THAT(groups.at("deny-default").members,
              ElementsAre("deny-webview-data-linux", "deny-webview-data-windows"));

  // Every member of every group names something that exists.
  for (const auto& [key, cat] : *catalogs_) {
    std::vector<const platform::acl::PermissionGroup*> all;
    if (cat.default_group) all.push_back(&*cat.default_group);
    for (const auto& [id, g] : cat.named_groups) all.push_back(&g);
    for (const auto* g : all) {
      for (const std::string& member : g->members) {
        // The catalogue is everything before the last colon, so "core:path:default" resolves to
        // catalogue "core:path" and id "default". A member with no colon stays in its own
        // catalogue.
        const auto colon = member.rfind(':');
        const auto& owner = colon == std::string::npos ? cat : catalog(member.substr(0, colon));
        const std::string id = colon == std::string::npos ? member : member.substr(colon + 1);
        // A member resolves to a rule, a named group or, for "default", a default group only when
        // the owner has one.
        EXPECT_TRUE(owner.rules.contains(id) || owner.named_groups.contains(id) ||
                    (id == "default" && owner.default_group))
            << key << " " << g->identifier << " " << member;
      }
    }
  }
}

TEST_F(PermissionCatalogsTest, DefaultGroupsKeepTheirStoredOrder) {
  EXPECT_THAT(catalog("core").default_group->members,
              ElementsAre("core:path:default", "core:event:default", "core:window:default",
                          "core:webview:default", "core:app:default", "core:image:default",
                          "core:resources:default", "core:menu:default", "core:tray:default"));
  EXPECT_THAT(catalog("core:app").default_group->members,
              ElementsAre("allow-version", "allow-name", "allow-vellumora-version",
                          "allow-identifier", "allow-bundle-type", "allow-register-listener",
                          "allow-remove-listener", "allow-supports-multiple-windows"));
  // Only the two ends of the path group's eight members are pinned.
  const Strings& path = catalog("core:path").default_group->members;
  EXPECT_EQ(path.front(), "allow-resolve-directory");
  EXPECT_EQ(path.back(), "allow-is-absolute");
  EXPECT_THAT(catalog("dialog").default_group->members,
              ElementsAre("allow-message", "allow-save", "allow-open"));
  EXPECT_THAT(catalog("fs").default_group->members,
              ElementsAre("create-app-specific-dirs", "read-app-specific-dirs-recursive",
                          "deny-default"));
  EXPECT_THAT(catalog("shell").default_group->members, ElementsAre("allow-open"));
  EXPECT_THAT(catalog("updater").default_group->members,
              ElementsAre("allow-check", "allow-download", "allow-install",
                          "allow-download-and-install"));
}

// Both members of deny-default list no commands, so the resolution succeeds with empty allowed and
// denied maps. The origin pattern only has to compile.
TEST_F(PermissionCatalogsTest, DenyDefaultGrantsAndDeniesNothing) {
  const Capability capability{"probe", {"main"}, {}, {{"fs:deny-default", {}}}};
  auto table = resolve_capability(*catalogs_, capability, "https://unused.test/*");
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_TRUE(table->allowed.empty());
  EXPECT_TRUE(table->denied.empty());
}

}  // namespace
}  // namespace vellumora::config
