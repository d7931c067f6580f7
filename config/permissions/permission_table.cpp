#include "config/permissions/permission_table.hpp"

#include "config/permissions/capability_resolver.hpp"
#include "config/permissions/permission_catalogs.hpp"
#include "config/permissions/remote_origin.hpp"

namespace vellumora::config {

platform::Result<platform::acl::PermissionTable> build_permission_table() {
  return resolve_capability(build_permission_catalogs(), default_capability(),
                            REMOTE_ORIGIN_PATTERN);
}

}  // namespace vellumora::config
