#pragma once
// How much of a window title reaches the window system.
#include <cstddef>
#include <string_view>

#include "platform/core/utf8.hpp"

namespace platform {

// X refuses a property over its request limit (some 16 MiB), and the toolkit ends the program on
// the error. No title bar shows more than a line.
inline constexpr std::size_t MAX_TITLE_BYTES = 4096;

// The title as the window system gets it: at most MAX_TITLE_BYTES, cut between characters.
inline std::string_view shown_title(std::string_view title) {
  return utf8::prefix_within(title, MAX_TITLE_BYTES);
}

}  // namespace platform
