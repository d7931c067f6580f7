#pragma once
// The configuration value the program hands to the framework: built once, then read-only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/permission_catalog.hpp"
#include "platform/acl/permission_table.hpp"
#include "platform/app/package.hpp"
#include "platform/app/window_settings.hpp"
#include "platform/assets/embedded_assets.hpp"
#include "platform/core/json.hpp"

namespace platform {

struct Icon {
  std::span<const std::uint8_t> rgba;  // 4 bytes a pixel, row by row; referenced in place
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class MessagePattern { direct, isolation };

struct SecuritySettings {
  std::vector<std::string> capabilities;  // references by identifier
  std::optional<std::string> content_security_policy;
  std::map<std::string, std::string> headers;
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  MessagePattern pattern = MessagePattern::direct;
};

struct ApplicationSection {
  std::vector<WindowSettings> windows;
  bool tray_icon = false;
  bool macos_private_api = false;
  bool with_global_page_api = false;
  SecuritySettings security;
};

// Where page assets come from when the program is built: a folder of files, or a web address.
struct BuildSettings {
  std::optional<std::string> frontend_folder;
  std::optional<std::string> frontend_url;
};

struct DiskImageLayout {
  std::uint32_t window_width = 0, window_height = 0;
  std::int32_t app_x = 0, app_y = 0;
  std::int32_t applications_folder_x = 0, applications_folder_y = 0;
};

struct BundleSettings {
  std::vector<std::string> icons;
  std::string macos_minimum_system_version;
  std::string ios_minimum_system_version;
  std::uint32_t android_min_sdk = 0;
  std::string linux_release;
  DiskImageLayout disk_image;
};

struct AppSettings {
  std::string product_name;
  std::string version;
  std::string identifier;
  ApplicationSection app;
  BuildSettings build;
  BundleSettings bundle;
  std::map<std::string, Json> plugins;  // settings by plugin name
};

// One lockable store per scope, which the framework fills with resolved path scopes.
struct ScopeStore {
  std::mutex lock;
  std::vector<Json> resolved;
};

struct AccessPolicy {
  std::map<std::string, acl::PermissionCatalog> catalogs;
  acl::PermissionTable table;  // granted and denied commands, command and plugin scopes
  std::map<std::uint64_t, std::unique_ptr<ScopeStore>> command_scope_cache;
  std::unique_ptr<ScopeStore> global_scope_cache;
};

inline constexpr std::size_t PAGE_SCRIPT_COUNT = 8;

struct ApplicationConfiguration {
  AppSettings settings;
  PackageDescription package;
  std::optional<Icon> app_icon;
  Icon default_window_icon;
  std::optional<Icon> tray_icon;
  AccessPolicy access;
  EmbeddedAssetMap assets;
  std::array<std::string_view, PAGE_SCRIPT_COUNT> page_scripts;  // injected in this order
};

}  // namespace platform
