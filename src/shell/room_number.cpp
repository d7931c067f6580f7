/*
 * Parses room numbers and maps them onto ROOM_PATHS.
 */
#include "src/shell/room_number.hpp"

#include <algorithm>
#include <charconv>

#include "src/shell/navigation.hpp"

namespace vellumora {

std::optional<std::uint64_t> parse_room_number(std::string_view text) {
  // Only one sign is stripped: "++1" leaves "+1", which fails the digit check.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // from_chars alone would accept a "-" sign; only digits may remain.
  if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // A value above 2^64 - 1 gives result_out_of_range and so none; leading zeros pass, so "007"
  // reads as 7.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::string_view room_path(std::uint64_t number) {
  // E.g. 7 clamps to index 3, "/settings".
  return ROOM_PATHS[std::min<std::uint64_t>(number, ROOM_PATHS.size() - 1)];
}

}  // namespace vellumora
