#pragma once
#include "platform/app/configuration.hpp"

namespace vellumora::config {

// The icon of windows that have none of their own. 32×32 RGBA: a white rounded square bearing
// a dark outlined emblem (a square framed by four trapezoid tabs), on transparency. Computed at
// compile time and referenced in place.
extern const platform::Icon DEFAULT_WINDOW_ICON;

}  // namespace vellumora::config
