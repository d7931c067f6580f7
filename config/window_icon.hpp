#pragma once
#include "platform/app/configuration.hpp"

namespace vellumora::config {

// 32×32 RGBA: a white rounded square bearing a dark outlined emblem (a square framed by four
// trapezoid tabs), on transparency. Computed at compile time and referenced in place.
platform::Icon default_window_icon();

}  // namespace vellumora::config
