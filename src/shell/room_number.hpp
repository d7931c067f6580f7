#pragma once
// Room numbers, as menu ids ("room:2") and deep links ("room/2") carry them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vellumora {

// An optional single "+", then one or more ASCII digits and nothing else, at most 2^64 - 1.
std::optional<std::uint64_t> parse_room_number(std::string_view text);

// The path of room n; every number above the last room selects the last room.
std::string_view room_path(std::uint64_t number);

}  // namespace vellumora
