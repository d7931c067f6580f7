#pragma once
// Which addresses the updater may fetch from: https, or with the loopback build option, plain
// http to 127.0.0.1 (test servers).
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace platform::updater {

// The build option VELLUMORA_UPDATE_ALLOW_LOOPBACK_HTTP; release builds have it off.
bool loopback_http_allowed();

// The address as it will be fetched, or a failure naming `what` ("the update manifest
// address") and saying what is wrong with it.
Result<std::string> check_update_address(std::string_view address, std::string_view what);

}  // namespace platform::updater
