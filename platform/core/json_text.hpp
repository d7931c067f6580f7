#pragma once
// The one reader of JSON texts that come from outside (a child's output, an event payload).
#include <optional>
#include <string_view>

#include "platform/core/json.hpp"

namespace platform {

// Exactly one JSON value over the whole length of `text`, with nothing but JSON white space
// (space, tab, line feed, carriage return) before and after it. None otherwise: a byte-order
// mark, a NUL byte anywhere, text that is not UTF-8 inside a string, or anything after the value.
std::optional<Json> parse_json_text(std::string_view text);

}  // namespace platform
