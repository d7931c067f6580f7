#pragma once
#include "platform/app/window_settings.hpp"

namespace vellumora::config {

// Window "main": the one window, on the embedded start page.
platform::WindowSettings main_window_settings();

}  // namespace vellumora::config
