#pragma once
#include <memory>

#include "platform/app/backend.hpp"
#include "platform/app/builder.hpp"

namespace vellumora {

// The builder with the seven plugins in order and the program's three callbacks.
platform::Builder make_builder();

// What `run` runs: the configuration built on its own thread, then the application from
// make_builder() on `backend`. A failure ends the process with the standard failure report.
platform::App build_app(std::unique_ptr<platform::Backend> backend);

// Builds the application on the default backend and runs its event loop. Never returns: the
// process ends inside the event loop or through a start-up failure.
[[noreturn]] void run();

}  // namespace vellumora
