#pragma once
// The configuration value: built once at start-up, on the configuration thread.
#include <array>
#include <string_view>

#include "platform/app/configuration.hpp"

namespace vellumora::config {

// The scripts injected into the window's pages, in this order: the framework's page API, then
// the plugins' scripts ordered by plugin name. Views of the embedded texts, set before main.
extern const std::array<std::string_view, platform::PAGE_SCRIPT_COUNT> PAGE_API_SCRIPTS;

// Builds the whole value from constants. The asset table is the one start-up prepared from the
// build's generated constants. A constant that does not parse ends the process from the
// calling thread, with the standard failure report.
platform::ApplicationConfiguration build_application_configuration(platform::EmbeddedAssetTable assets);

// The configuration thread's job: nothing but the build.
platform::ApplicationConfiguration configuration_thread_body(platform::EmbeddedAssetTable assets);

// The build's generated constants.
platform::EmbeddedAssetTable embedded_asset_table();

}  // namespace vellumora::config
