#pragma once
// The configuration value: built once at start-up, on the configuration thread.
#include "platform/app/configuration.hpp"

namespace vellumora::config {

// Builds the whole value from constants. The asset table is the one start-up prepared from the
// build's generated constants. A constant that does not parse ends the process from the
// calling thread, with the standard failure report.
platform::ApplicationConfiguration build_application_configuration(platform::EmbeddedAssetTable assets);

// The configuration thread's job: nothing but the build.
platform::ApplicationConfiguration configuration_thread_body(platform::EmbeddedAssetTable assets);

// The build's generated constants.
platform::EmbeddedAssetTable embedded_asset_table();

}  // namespace vellumora::config
