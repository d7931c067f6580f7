#pragma once
#include "platform/app/builder.hpp"

namespace vellumora {

// The builder with the seven plugins in order and the program's three callbacks.
platform::Builder make_builder();

// Builds the configuration on its own thread, builds the application and runs its event loop.
// Never returns: the process ends inside the event loop or through a start-up failure.
[[noreturn]] void run();

}  // namespace vellumora
