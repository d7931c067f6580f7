/*
 * Resolves the capability from default_capability() against the catalogues into the permission
 * table, matching remote grants by REMOTE_ORIGIN_PATTERN.
 */
#include "config/permissions/permission_table.hpp"

#include "config/permissions/capability_resolver.hpp"
#include "config/permissions/permission_catalogs.hpp"
#include "config/permissions/remote_origin.hpp"

namespace vellumora::config {

platform::Result<platform::acl::PermissionTable> build_permission_table() {
  // Builds a fresh set of catalogues on each call.
  return build_permission_table(build_permission_catalogs());
}

platform::Result<platform::acl::PermissionTable> build_permission_table(
    const platform::acl::PermissionCatalogs& catalogs) {
  return resolve_capability(catalogs, default_capability(), REMOTE_ORIGIN_PATTERN);
}

}  // namespace vellumora::config
