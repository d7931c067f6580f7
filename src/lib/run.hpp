#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/app/backend.hpp"
#include "platform/app/builder.hpp"
#include "platform/plugins/plugins.hpp"

namespace vellumora {

// For test hosts only (`run` never gives one): the updater's settings and installation instead of
// the built-in ones, so that a test updates a throw-away installation from a stand-in server.
struct UpdaterOverride {
  std::optional<platform::Json> settings;
  platform::plugins::UpdaterOptions options;
  std::optional<std::string> version;  // the running version, instead of the built-in one
};

// The builder with the seven plugins in order and the program's three callbacks.
platform::Builder make_builder(platform::plugins::UpdaterOptions updater = {});

// What `run` runs: the configuration built on its own thread, then the application from
// make_builder() on `backend`. A failure ends the process with the standard failure report.
platform::App build_app(std::unique_ptr<platform::Backend> backend, UpdaterOverride updater = {});

// Builds the application on the default backend and runs its event loop. Never returns: the
// process ends inside the event loop or through a start-up failure.
[[noreturn]] void run();

}  // namespace vellumora
