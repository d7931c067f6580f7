// The file plugin's catalogue: command rules, bundles, and the scope rules and groups that are
// generated per base directory.
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "config/permissions/catalog_rules.hpp"

namespace vellumora::config::catalog {
namespace {

using platform::Json;
using platform::acl::PermissionCatalog;
using Names = std::vector<std::string_view>;

// Each of these gets an allow and a deny rule under the pattern names. fs_catalog then replaces
// two of the allow rules.
const Names COMMANDS = {
    "copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read",
    "read_dir", "read_file", "read_text_file", "read_text_file_lines",
    "read_text_file_lines_next", "remove", "rename", "seek", "size",
    "start_accessing_security_scoped_resource", "stat", "stop_accessing_security_scoped_resource",
    "truncate", "unwatch", "watch", "write", "write_file", "write_text_file"};

// A bundle becomes one rule that allows its commands under their names as listed, with underscores
// kept.
struct Bundle {
  std::string_view identifier;
  Names commands;
};

// The first two end with a scope rule's identifier, carried as a command name like the others.
const std::vector<Bundle> BUNDLES = {
    {"create-app-specific-dirs", {"mkdir", "scope-app-index"}},
    {"read-app-specific-dirs-recursive",
     {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "exists", "scope-app-recursive"}},
    {"read-all",
     {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
      "unwatch"}},
    {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
    {"read-files",
     {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
    {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
    {"write-all",
     {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
      "write_file", "write_text_file"}},
    {"write-files",
     {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
      "write_text_file"}},
};

// Rules with no commands and no scope. "deny-default" reaches them without adding any grant.
const Names EMPTY_RULES = {"deny-webview-data-linux", "deny-webview-data-windows", "scope"};

// Each base here gets scope rules over its own directory only, plus the six groups of
// add_base_groups.
const Names DIRECTORY_BASES = {
    "appcache", "appconfig", "appdata", "applocaldata", "applog", "audio",    "cache",
    "config",   "data",      "desktop", "document",     "download", "exe",    "font",
    "home",     "localdata", "log",     "picture",      "public",   "resource", "runtime",
    "temp",     "template",  "video"};

// The base "app" stands for these application directories, in this order.
const Names APP_BASES = {"appconfig", "appdata", "applocaldata", "appcache", "applog"};

std::string path_variable(std::string_view base) {
  std::string variable = "$";
  // The cast through unsigned char keeps toupper defined for every byte. "appdata" gives
  // "$APPDATA".
  for (char c : base) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return variable;
}

Json path_entry(std::string text) { return Json{{"path", std::move(text)}}; }

// The three scope rules of a base, each repeating its form over the base's directories.
void add_scope_rules(PermissionCatalog& fs, std::string_view base, const Names& directories) {
  std::vector<Json> listing, index, recursive;
  for (std::string_view directory : directories) {
    const std::string variable = path_variable(directory);
    listing.push_back(path_entry(variable));
    listing.push_back(path_entry(variable + "/*"));
    index.push_back(path_entry(variable));
    recursive.push_back(path_entry(variable));
    recursive.push_back(path_entry(variable + "/**"));
  }
  const std::string scope = "scope-" + std::string(base);
  add_scope_rule(fs, scope, std::move(listing));
  add_scope_rule(fs, scope + "-index", std::move(index));
  add_scope_rule(fs, scope + "-recursive", std::move(recursive));
}

void add_base_groups(PermissionCatalog& fs, std::string_view base) {
  const std::string allow = "allow-" + std::string(base);
  const std::string scope = "scope-" + std::string(base);
  // The members have no colon, so they resolve in this catalogue: a bundle rule supplies the
  // commands and a scope rule supplies the list the resolver hands to plugin scope "fs".
  // "allow-desktop-read" thus reaches read-all and scope-desktop.
  add_group(fs, allow + "-meta", {"read-meta", scope + "-index"});
  add_group(fs, allow + "-meta-recursive", {"read-meta", scope + "-recursive"});
  add_group(fs, allow + "-read", {"read-all", scope});
  add_group(fs, allow + "-read-recursive", {"read-all", scope + "-recursive"});
  add_group(fs, allow + "-write", {"write-all", scope});
  add_group(fs, allow + "-write-recursive", {"write-all", scope + "-recursive"});
}

}  // namespace

PermissionCatalog fs_catalog() {
  PermissionCatalog fs;
  add_command_rules(fs, COMMANDS);
  // This must follow add_command_rules, which would otherwise replace it. This allow rule also
  // allows the follow-up read, and the write_file one below also allows open and write, so
  // "fs:allow-write-file" reaches all three commands.
  add_rule(fs, allow_rule("read_text_file_lines"),
           {"read_text_file_lines", "read_text_file_lines_next"});
  add_rule(fs, allow_rule("write_file"), {"write_file", "open", "write"});

  for (std::string_view identifier : EMPTY_RULES) add_rule(fs, std::string(identifier), {});
  for (const Bundle& bundle : BUNDLES) {
    // A bundle is a rule, so the resolver records its names as commands. It does not follow
    // "scope-app-index" or "scope-app-recursive" to the scope rules of those names.
    add_rule(fs, std::string(bundle.identifier), texts(bundle.commands));
  }

  add_scope_rules(fs, "app", APP_BASES);
  add_base_groups(fs, "app");
  // No base in DIRECTORY_BASES is "app", so none of them replaces the app scopes and groups added
  // just above.
  for (std::string_view base : DIRECTORY_BASES) {
    add_scope_rules(fs, base, Names{base});
    add_base_groups(fs, base);
  }
  add_group(fs, "deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"});

  // Reached by "fs:default": the two app-directory bundles and the empty deny rules, none of which
  // carries a scope list. The resolver still creates plugin scope "fs", because this catalogue
  // defines scope rules.
  fs.default_group =
      group("default", {"create-app-specific-dirs", "read-app-specific-dirs-recursive",
                        "deny-default"});
  return fs;
}

}  // namespace vellumora::config::catalog
