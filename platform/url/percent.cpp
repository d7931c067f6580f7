/*
 * Percent-encodes and decodes URL text using eight byte-membership tables built at compile time,
 * where each set widens an earlier one. append_percent_encoded picks the table for the requested
 * set. It hands valid UTF-8 straight to append_bytes and otherwise encodes what utf8::scrub
 * returns, and percent_encode wraps it with a fresh string. percent_decode turns each well-formed
 * "%XX" into its byte and copies everything else.
 */
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/url/url.hpp"
#include "platform/core/utf8.hpp"

namespace platform::url {
namespace {

// Must equal the number of PercentEncodeSet enumerators, because their order indexes TABLES.
constexpr std::size_t SET_COUNT = 8;

// One 256-entry membership table per set, each built from the set it extends.
using Table = std::array<bool, 256>;

constexpr Table with(Table table, std::string_view extra) {
  for (char c : extra) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr Table c0_control_table() {
  Table table{};
  // Bytes 0x00–0x1F and 0x7F–0xFF form the base set.
  for (std::size_t i = 0; i < 256; ++i) table[i] = i < 0x20 || i > 0x7E;
  return table;
}

// Slot order matches PercentEncodeSet, since lookups cast the enum straight to an index. Each set
// includes every byte of the one it is built from, so component also encodes every path byte.
constexpr std::array<Table, SET_COUNT> build_tables() {
  std::array<Table, SET_COUNT> t{};
  t[0] = c0_control_table();
  t[1] = with(t[0], " \"<>`");                  // fragment
  t[2] = with(t[0], " \"#<>");                  // query
  t[3] = with(t[2], "'");                       // special-query
  t[4] = with(t[2], "?^`{}");                   // path
  t[5] = with(t[4], "/:;=@[\\]^|");             // userinfo
  t[6] = with(t[5], "$%&+,");                   // component
  t[7] = with(t[6], "!'()~");                   // application/x-www-form-urlencoded
  return t;
}

constexpr std::array<Table, SET_COUNT> TABLES = build_tables();

constexpr char HEX[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_bytes(std::string& out, std::string_view bytes, const Table& table,
                  bool space_as_plus) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Checked before the table, so with space_as_plus a space becomes '+' even in sets that would
    // encode it.
    if (space_as_plus && b == ' ') {
      out += '+';
    } else if (table[b]) {
      out += '%';
      // High nibble then low, upper-case: byte 0xE9 gives "%E9".
      out += HEX[b >> 4];
      out += HEX[b & 0xF];
    } else {
      out += c;
    }
  }
}

}  // namespace

bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set) {
  return TABLES[static_cast<std::size_t>(set)][byte];
}

void append_percent_encoded(std::string& out, std::string_view input, PercentEncodeSet set,
                            bool space_as_plus) {
  const Table& table = TABLES[static_cast<std::size_t>(set)];
  if (utf8::is_valid(input)) {
    append_bytes(out, input, table, space_as_plus);
  } else {
    append_bytes(out, utf8::scrub(input), table, space_as_plus);
  }
}

std::string percent_encode(std::string_view input, PercentEncodeSet set, bool space_as_plus) {
  std::string out;
  out.reserve(input.size());
  append_percent_encoded(out, input, set, space_as_plus);
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Both digits must exist and be hex: "%41" becomes 'A' (4*16+1=65), while "%4g" and a trailing
    // "%4" are copied literally.
    if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 &&
        hex_value(input[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace platform::url
