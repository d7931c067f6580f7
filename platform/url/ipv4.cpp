/*
 * Reads and writes IPv4 hosts in the permissive URL forms. ends_in_a_number decides whether a
 * domain is an address at all. parse_ipv4 splits it into at most four dot-separated parts, reads
 * each in decimal, octal or hex through parse_number, and packs them so the last part fills all
 * the remaining low bytes. serialize_ipv4 writes the 32 bits back as four decimal octets.
 */
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/url/ip.hpp"

namespace platform::url {
namespace {

// Values at or above this are out of range for every position; saturating there keeps
// arbitrarily long digit strings from overflowing.
constexpr std::uint64_t TOO_LARGE = std::uint64_t{1} << 33;

int digit_value(char c, int radix) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  // A digit valid in base 16 but not in the radix fails: '8' in octal or 'a' in decimal gives -1.
  return v < radix ? v : -1;
}

// A decimal, octal ("0" prefix) or hexadecimal ("0x" prefix) number; nullopt when malformed.
std::optional<std::uint64_t> parse_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // "0x" alone leaves no digits after the prefix, so the loop does not run and it reads as 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    const int d = digit_value(c, radix);
    if (d < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    // Every limit is at most 2^32, so a saturated 2^33 is still rejected as out of range.
    // Multiplying 2^33 by 16 cannot overflow 64 bits.
    if (value > TOO_LARGE) value = TOO_LARGE;
  }
  return value;
}

// The labels of `input`, without the one empty label a trailing dot leaves.
std::vector<std::string_view> labels(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      // After a trailing dot the last part is empty: "1.2." gives "1", "2", "".
      parts.push_back(input.substr(start));
      break;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
  return parts;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  // One trailing dot is ignored, so "1.2.3.4." ends in "4". A lone "." leaves nothing.
  if (!domain.empty() && domain.back() == '.') {
    domain.remove_suffix(1);
    if (domain.empty()) return false;
  }
  // A domain of one empty label and a dot ("." alone) has no last label.
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && c >= '0' && c <= '9';
  // Digits alone count even when they are not valid octal ("09"), and hex such as "0x1F" or bare
  // "0x" counts too. "1.2.09" is thus sent to parse_ipv4 and fails there rather than becoming a
  // domain.
  return all_digits || parse_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = labels(input);
  // Drops the empty part of a trailing dot, but not when it is the only part, so an empty input
  // still reaches parse_number and fails.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("IPv4 address with more than four parts", "url");
  std::vector<std::uint64_t> numbers;
  numbers.reserve(parts.size());
  for (std::string_view part : parts) {
    const auto n = parse_number(part);
    // An empty middle part, as in "1..2", fails because parse_number rejects empty text.
    if (!n) return fail("IPv4 address with a part that is no number", "url");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    // Every part but the last must fit one byte.
    if (numbers[i] > 255) return fail("IPv4 address part out of range", "url");
  }
  // The last part fills 5 - n bytes. With 1 part the limit is 2^32, with 2 parts 2^24, and with 4
  // parts 2^8.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return fail("IPv4 address out of range", "url");
  std::uint64_t address = numbers.back();
  // Earlier parts go to the top bytes: "127.1" gives (127 << 24) + 1 = 2130706433. The checks
  // above keep the sum below 2^32.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

}  // namespace platform::url
