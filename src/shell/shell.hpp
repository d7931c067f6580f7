#pragma once
// The desktop shell's callbacks, as the application builder takes them.
#include <string>

#include "platform/app/handle.hpp"
#include "platform/channel/command.hpp"

namespace vellumora {

// Once, on the main thread, when window "main" exists: the application menu, then deep links.
platform::Result<void> setup_app(platform::ApplicationHandle app);

// Every menu event, with the clicked item's id.
void handle_menu_event(const platform::ApplicationHandle& app, std::string item_id);
// The menu callback as the builder registers it: takes the event over for one call and hands
// it to `handle_menu_event`.
void handle_menu_event_shim(const platform::ApplicationHandle& app, std::string item_id);

// Every admitted page command that is not a plugin's: true when taken.
bool dispatch_command(platform::CommandRequest request);

}  // namespace vellumora
