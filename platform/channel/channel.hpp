#pragma once
// The command channel's entry: every message a page sends.
#include "platform/app/backend.hpp"

namespace platform {

struct AppState;

// Invoke key and access check, then a plugin command or the program's dispatcher.
void on_page_message(AppState& app, PageMessage message, PageReply reply);

}  // namespace platform
