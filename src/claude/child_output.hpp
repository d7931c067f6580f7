#pragma once
// Reading what a Claude Code child wrote.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.hpp"

namespace vellumora::claude {

// Decoded leniently as UTF-8, trimmed of White_Space at both ends, then cut to its first
// `max_chars` characters (Unicode scalar values).
std::string readable_output(const std::vector<std::uint8_t>& bytes,
                            std::size_t max_chars = std::string::npos);

// Exactly one JSON value with nothing but JSON white space around it; none otherwise (text
// that is not UTF-8 inside the value included).
std::optional<platform::Json> parse_json_output(const std::vector<std::uint8_t>& bytes);

}  // namespace vellumora::claude
