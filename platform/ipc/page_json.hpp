#pragma once
// Reads the JSON text a page sent. Page input is hostile: its nesting is bounded before anything
// builds or copies a value from it, since building, copying and freeing a value all recurse.
#include <cstddef>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace platform {

inline constexpr std::size_t PAGE_JSON_MAX_DEPTH = 128;

// "page message nested too deeply" past `max_depth` arrays and objects; "malformed page message
// arguments" for anything that is not one JSON value, white space around it allowed.
Result<Json> read_page_json(std::string_view text, std::size_t max_depth = PAGE_JSON_MAX_DEPTH);

}  // namespace platform
