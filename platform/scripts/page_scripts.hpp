#pragma once
// The embedded page code: the framework's page API, and each plugin's own script.
#include <string_view>

namespace platform::scripts {

std::string_view core();
std::string_view deep_link();
std::string_view dialog();
std::string_view fs();
std::string_view notification();
std::string_view process();
std::string_view shell();
std::string_view updater();

}  // namespace platform::scripts
