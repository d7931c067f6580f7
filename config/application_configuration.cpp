/*
 * Builds the whole configuration the platform layer runs from: product identity, the main window,
 * bundle and plugin settings, the embedded assets, the package description, the permission
 * catalogues with the table derived from them, and the page scripts.
 * build_application_configuration does all of it in one pass, and configuration_thread_body wraps
 * that pass in start-up marks. A version text that does not parse, or a permission table that
 * fails to build, ends the program through platform::fatal. The scope stores are created from the
 * table's command scopes, so the table must be moved into the configuration before that loop runs.
 */
#include "config/application_configuration.hpp"

#include <source_location>

#include "config/app_settings.hpp"
#include "config/build_settings.hpp"
#include "config/identity.hpp"
#include "config/main_window.hpp"
#include "config/permissions/permission_catalogs.hpp"
#include "config/permissions/permission_table.hpp"
#include "config/window_icon.hpp"
#include "platform/core/fatal.hpp"
#include "platform/core/startup_trace.hpp"
#include "platform/scripts/page_scripts.hpp"

namespace vellumora::generated {
// The asset table this program embeds; embedded_asset_table below only forwards it.
platform::EmbeddedAssetTable embedded_asset_table();
}  // namespace vellumora::generated

namespace vellumora::config {

// More entries than PAGE_SCRIPT_COUNT fail to compile, while fewer would leave empty views at the
// end of the array.
const std::array<std::string_view, platform::PAGE_SCRIPT_COUNT> PAGE_API_SCRIPTS = {
    platform::scripts::core(),         platform::scripts::deep_link(), platform::scripts::dialog(),
    platform::scripts::fs(),           platform::scripts::notification(), platform::scripts::process(),
    platform::scripts::shell(),        platform::scripts::updater()};

platform::EmbeddedAssetTable embedded_asset_table() { return generated::embedded_asset_table(); }

// Produces {"desktop":{"schemes":[DEEP_LINK_SCHEME]}}, the single scheme wrapped in an array.
platform::Json deep_link_plugin_settings() {
  platform::Json schemes = platform::Json::array({std::string(DEEP_LINK_SCHEME)});
  platform::Json desktop = platform::Json::object({{"schemes", std::move(schemes)}});
  return platform::Json::object({{"desktop", std::move(desktop)}});
}

platform::Json updater_plugin_settings() {
  const std::string address = "https://" + std::string(UPDATE_HOST) + std::string(UPDATE_MANIFEST_PATH);
  platform::Json endpoints = platform::Json::array({address});
  return platform::Json::object(
      {{"endpoints", std::move(endpoints)}, {"pubkey", std::string(UPDATE_PUBKEY)}});
}

platform::ApplicationConfiguration build_application_configuration(platform::EmbeddedAssetTable assets) {
  platform::AppSettings settings;
  settings.product_name = std::string(PRODUCT_NAME);
  settings.version = std::string(VERSION_TEXT);
  settings.identifier = std::string(BUNDLE_IDENTIFIER);

  settings.app.windows.push_back(main_window_settings());
  settings.app.macos_private_api = true;
  settings.app.with_global_page_api = true;
  settings.app.security.capabilities = {"default"};
  settings.build.frontend_folder = "shell/";
  settings.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
  settings.bundle.linux_release = "1";
  settings.bundle.macos_minimum_system_version = "10.13";
  settings.bundle.ios_minimum_system_version = "14.0";
  settings.bundle.android_min_sdk = 24;
  settings.bundle.disk_image = platform::DiskImageLayout{660, 400, 180, 170, 480, 170};
  // insert_or_assign replaces any earlier entry under the same plugin name instead of keeping it.
  settings.plugins.insert_or_assign("deep-link", deep_link_plugin_settings());
  settings.plugins.insert_or_assign("updater", updater_plugin_settings());

  platform::ApplicationConfiguration config;
  config.assets = platform::EmbeddedAssetMap(assets);

  // VERSION_TEXT must parse as a semantic version; a failure is fatal here, before the package
  // description needs it.
  auto version = platform::parse_semantic_version(VERSION_TEXT);
  if (!version) platform::fatal(version.error().message);
  config.package = platform::PackageDescription{std::string(PRODUCT_NAME), std::move(*version),
                                                PACKAGE_AUTHORS, PACKAGE_DESCRIPTION, PACKAGE_NAME};

  platform::startup_mark("configuration: settings and assets built");
  config.access.catalogs = build_permission_catalogs();
  platform::startup_mark("configuration: permission catalogues built");
  // The table is built from the catalogues stored just above, so they must be assigned first.
  auto table = build_permission_table(config.access.catalogs);
  if (!table) platform::fatal(table.error().message);
  platform::startup_mark("configuration: permission table built");
  config.access.table = std::move(*table);
  // One empty scope store per command id in the table, keyed by that id, followed by a single
  // global store.
  for (const auto& [id, scope] : config.access.table.command_scopes)
    config.access.command_scope_cache.emplace(id, std::make_unique<platform::ScopeStore>());
  config.access.global_scope_cache = std::make_unique<platform::ScopeStore>();

  config.settings = std::move(settings);
  config.default_window_icon = DEFAULT_WINDOW_ICON;
  config.page_scripts = PAGE_API_SCRIPTS;
  return config;
}

// Brackets the same build with begin and end marks so the profile shows its span.
platform::ApplicationConfiguration configuration_thread_body(platform::EmbeddedAssetTable assets) {
  platform::startup_mark("configuration thread begin");
  auto config = build_application_configuration(assets);
  platform::startup_mark("configuration thread end");
  return config;
}

}  // namespace vellumora::config
