#pragma once
// The permission catalogues that the program carries: its own commands, the framework's core
// facilities and the plugins it registers.
#include <string_view>

#include "platform/acl/permission_catalog.hpp"

namespace vellumora::config {

// The program's own catalogue; its commands are keyed by their bare names.
inline constexpr std::string_view APP_CATALOG = "__app-acl__";

// The 18 catalogues, keyed "__app-acl__", "core", "core:<facility>" and the plugin names.
platform::acl::PermissionCatalogs build_permission_catalogs();

}  // namespace vellumora::config
