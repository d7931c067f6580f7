/*
 * Helpers that the catalogue builders use to name allow/deny rules and to insert rules and groups
 * into a catalogue. Each insertion replaces any entry already held under the same identifier, so a
 * later call overrides an earlier one.
 */
#include "config/permissions/catalog_rules.hpp"

#include <algorithm>
#include <utility>

namespace vellumora::config::catalog {
namespace {

// "read_text_file" becomes "allow-read-text-file". Only underscores change, in the prefix as well
// as the command.
std::string with_prefix(std::string_view prefix, std::string_view command) {
  std::string id(prefix);
  id += command;
  std::ranges::replace(id, '_', '-');
  return id;
}

}  // namespace

std::string allow_rule(std::string_view command) { return with_prefix("allow-", command); }
std::string deny_rule(std::string_view command) { return with_prefix("deny-", command); }

std::vector<std::string> texts(std::span<const std::string_view> items) {
  return {items.begin(), items.end()};
}

std::vector<std::string> allow_rules(std::span<const std::string_view> commands) {
  std::vector<std::string> ids;
  ids.reserve(commands.size());
  for (std::string_view command : commands) ids.push_back(allow_rule(command));
  return ids;
}

void add_rule(platform::acl::PermissionCatalog& catalog, std::string identifier,
              std::vector<std::string> allowed, std::vector<std::string> denied) {
  platform::acl::PermissionRule rule;
  // The identifier is copied into the rule before it is moved into the map key.
  rule.identifier = identifier;
  rule.commands_allowed = std::move(allowed);
  rule.commands_denied = std::move(denied);
  catalog.rules.insert_or_assign(std::move(identifier), std::move(rule));
}

void add_scope_rule(platform::acl::PermissionCatalog& catalog, std::string identifier,
                    std::vector<platform::Json> allow) {
  platform::acl::PermissionRule rule;
  rule.identifier = identifier;
  rule.scope_allow = std::move(allow);
  catalog.rules.insert_or_assign(std::move(identifier), std::move(rule));
}

void add_command_rules(platform::acl::PermissionCatalog& catalog,
                       std::span<const std::string_view> commands) {
  for (std::string_view command : commands) {
    // Each allow rule allows just its own command and each deny rule denies it, so "mkdir" gives
    // "allow-mkdir" and "deny-mkdir".
    add_rule(catalog, allow_rule(command), {std::string(command)});
    add_rule(catalog, deny_rule(command), {}, {std::string(command)});
  }
}

platform::acl::PermissionGroup group(std::string identifier, std::vector<std::string> members) {
  // The middle field is left empty.
  return {std::move(identifier), std::string(), std::move(members)};
}

void add_group(platform::acl::PermissionCatalog& catalog, std::string identifier,
               std::vector<std::string> members) {
  auto made = group(identifier, std::move(members));
  catalog.named_groups.insert_or_assign(std::move(identifier), std::move(made));
}

}  // namespace vellumora::config::catalog
