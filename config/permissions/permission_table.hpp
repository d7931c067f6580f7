#pragma once
// The program's permission table: the capability "default" resolved against its catalogues.
#include "platform/acl/permission_catalog.hpp"
#include "platform/acl/permission_table.hpp"
#include "platform/core/error.hpp"

namespace vellumora::config {

// Compiles "main" for every grant and REMOTE_ORIGIN_PATTERN for every remote grant; a text that
// does not compile is returned as the error, which the configuration build treats as fatal.
platform::Result<platform::acl::PermissionTable> build_permission_table();
// The same, from catalogues already built (the configuration keeps them too).
platform::Result<platform::acl::PermissionTable> build_permission_table(
    const platform::acl::PermissionCatalogs& catalogs);

}  // namespace vellumora::config
