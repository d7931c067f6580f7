#pragma once
#include "platform/app/window_settings.hpp"

namespace vellumora::config {

// Its size at first launch; the benchmarks' bare baselines open a window of the same size, since
// the engine's cost of drawing grows with it.
inline constexpr int MAIN_WINDOW_WIDTH = 1280;
inline constexpr int MAIN_WINDOW_HEIGHT = 832;

// Window "main": the one window, on the embedded start page.
platform::WindowSettings main_window_settings();

}  // namespace vellumora::config
