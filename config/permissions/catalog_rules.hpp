#pragma once
// Building blocks for the catalogues: the allow/deny rule pattern and small record makers.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/permission_catalog.hpp"

namespace vellumora::config::catalog {

// "allow-" or "deny-" followed by the command with "-" for every "_".
std::string allow_rule(std::string_view command);
std::string deny_rule(std::string_view command);

std::vector<std::string> texts(std::span<const std::string_view> items);
std::vector<std::string> allow_rules(std::span<const std::string_view> commands);

// Inserts (or replaces) the rule under its identifier.
void add_rule(platform::acl::PermissionCatalog& catalog, std::string identifier,
              std::vector<std::string> allowed, std::vector<std::string> denied = {});
void add_scope_rule(platform::acl::PermissionCatalog& catalog, std::string identifier,
                    std::vector<platform::Json> allow);
// Both pattern rules for each command.
void add_command_rules(platform::acl::PermissionCatalog& catalog,
                       std::span<const std::string_view> commands);

platform::acl::PermissionGroup group(std::string identifier, std::vector<std::string> members);
void add_group(platform::acl::PermissionCatalog& catalog, std::string identifier,
               std::vector<std::string> members);

// The file plugin's catalogue, the only one with scope rules and named groups.
platform::acl::PermissionCatalog fs_catalog();

}  // namespace vellumora::config::catalog
