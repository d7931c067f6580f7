#pragma once
// Turns a capability into the permission table that the access check reads.
#include <string_view>

#include "config/permissions/capability.hpp"
#include "platform/acl/permission_catalog.hpp"
#include "platform/acl/permission_table.hpp"
#include "platform/core/error.hpp"

namespace vellumora::config {

// For each permission of the capability, in order: follows groups and cross-catalogue references
// down to rules, and for every command a reached rule allows (denies) appends to the allowed
// (denied) commands one pair of grants, a local one and a remote one compiled from
// remote_origin_text, both with the capability's label patterns compiled afresh. A permission
// that carries a scope gets the next scope id (from 1), and its grants name it. Scope lists of
// reached rules go to the plugin scope of their catalogue, which exists for every reached
// catalogue that defines scope rules.
//
// Keys: "plugin:<facility>|cmd" for "core:<facility>", "plugin:<catalogue>|cmd" for a plugin, the
// bare command for APP_CATALOG. Fails on an unknown catalogue, rule or group, a group that
// contains itself, or a pattern that does not compile.
platform::Result<platform::acl::PermissionTable> resolve_capability(
    const platform::acl::PermissionCatalogs& catalogs, const Capability& capability,
    std::string_view remote_origin_text);

}  // namespace vellumora::config
