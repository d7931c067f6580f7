/*
 * Parses the text inside brackets into eight 16-bit groups and writes them back in the shortest
 * form. parse_ipv6 moves a position p and a group index through the text, remembers where "::"
 * compresses, and reads up to four hex digits per group. When a '.' follows a group's digits it
 * rereads them as a dotted-decimal tail that fills two groups. At the end, groups read after "::"
 * are moved to the end of the array. serialize_ipv6 replaces the first longest run of two or more
 * zero groups with "::" and prints each group in lowercase hex without leading zeros.
 */
#include <cstddef>
#include <optional>
#include <utility>

#include "platform/url/ip.hpp"

namespace platform::url {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

std::unexpected<Error> invalid(const char* why) {
  return fail(std::string("invalid IPv6 address: ") + why, "url");
}

}  // namespace

Result<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t group = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) -> int {
    // Reads past the end give -1, so every lookahead below stays in bounds.
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return invalid("starts with a single \":\"");
    p += 2;
    ++group;
    compress = group;
  }
  while (at(p) != -1) {
    // A ninth group, or anything after eight, is refused before it is read.
    if (group == 8) return invalid("more than eight groups");
    if (at(p) == ':') {
      if (compress) return invalid("more than one \"::\"");
      ++p;
      ++group;
      compress = group;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits per group. A fifth digit then falls to "unexpected character", as in
    // "12345::1".
    while (length < 4 && at(p) != -1 && hex_value(static_cast<char>(at(p))) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(static_cast<char>(at(p))));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return invalid("IPv4 part without a number");
      p -= length;
      // The tail fills two groups, so it must start at group 6 or earlier.
      if (group > 6) return invalid("IPv4 part too late");
      int numbers_seen = 0;
      while (at(p) != -1) {
        int octet = -1;
        if (numbers_seen > 0) {
          // Dots are only accepted between numbers, and at most three of them.
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return invalid("malformed IPv4 part");
        }
        if (!is_digit(at(p))) return invalid("malformed IPv4 part");
        while (is_digit(at(p))) {
          const int number = at(p) - '0';
          if (octet == -1) octet = number;
          else if (octet == 0) return invalid("IPv4 part with a leading zero");
          else octet = octet * 10 + number;
          if (octet > 255) return invalid("IPv4 part out of range");
          ++p;
        }
        // Two octets share a group: "1.2" gives 0x0102.
        address[group] = static_cast<std::uint16_t>(address[group] * 0x100 + octet);
        ++numbers_seen;
        // The group advances after the second and the fourth octet.
        if (numbers_seen == 2 || numbers_seen == 4) ++group;
      }
      if (numbers_seen != 4) return invalid("IPv4 part too short");
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single trailing ':' fails ("1:"). In "1::" the second ':' is read by the compression
      // branch above.
      if (at(p) == -1) return invalid("ends with a single \":\"");
    } else if (at(p) != -1) {
      return invalid("unexpected character");
    }
    address[group] = static_cast<std::uint16_t>(value);
    ++group;
  }
  if (compress) {
    // swaps is the number of groups read after "::". For "1::2", compress is 2 and group is 3, so
    // address[2] swaps with address[7], giving 1:0:0:0:0:0:0:2.
    std::size_t swaps = group - *compress;
    group = 7;
    while (group != 0 && swaps > 0) {
      std::swap(address[group], address[*compress + swaps - 1]);
      --group;
      --swaps;
    }
  } else if (group != 8) {
    return invalid("too few groups");
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero groups becomes "::".
  std::optional<std::size_t> compress;
  // Starting at 1 with a strict '>' picks only runs of two or more, and the first of equal runs:
  // 1:0:0:2:0:0:3:4 compresses the first pair.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best) {
      best = end - i;
      compress = i;
    }
    i = end;
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    // Skips the remaining zeros of the compressed run. The run was measured to its end, so no
    // other zeros follow it directly.
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // At index 0 both colons are needed. Elsewhere the previous group's trailing ':' plus this
      // one make "::".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (v >> shift) & 0xF;
      // Leading zero nibbles are skipped, but the last nibble is always printed, so a zero group
      // prints as "0".
      if (nibble != 0 || started || shift == 0) {
        out += HEX[nibble];
        started = true;
      }
    }
    // The last group gets no separator, so 1:0:...:0 ends as "1::".
    if (i != 7) out += ':';
  }
  return out;
}

}  // namespace platform::url
