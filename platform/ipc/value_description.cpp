#include "platform/ipc/value_description.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace platform {
namespace {

bool escaped_by_code_point(UChar32 c) {
  // ASCII is decided without ICU: C0 controls and DEL are escaped, while the space 0x20 is kept
  // even though it is a space separator.
  if (c < 0x80) return c < 0x20 || c == 0x7f;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

void append_code_point_escape(std::string& out, UChar32 c) {
  char hex[8];
  auto end = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16).ptr;
  out += "\\u{";
  out.append(hex, end);
  out += '}';
}

void append_utf8(std::string& out, UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  // The unchecked append only receives code points decoded by U8_NEXT or U+FFFD, which encode in
  // one to four bytes.
  U8_APPEND_UNSAFE(bytes, length, c);
  out.append(bytes, static_cast<std::size_t>(length));
}

bool is_ascii_digit(std::string_view text, std::int32_t at) {
  // `at` is the index just past the decoded NUL, because U8_NEXT has already advanced it.
  return static_cast<std::size_t>(at) < text.size() && text[at] >= '0' && text[at] <= '9';
}

std::string quote(std::string_view text, bool for_script) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // A malformed sequence comes back negative. U+FFFD replaces it and is then written as UTF-8
    // rather than escaped, and decoding resumes after the bytes U8_NEXT consumed.
    if (c < 0) c = 0xFFFD;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0:
        if (for_script && is_ascii_digit(text, i)) {
          append_code_point_escape(out, 0);
        } else {
          out += "\\0";
        }
        break;
      default:
        if (escaped_by_code_point(c)) {
          append_code_point_escape(out, c);
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

// Shortest round-trip digits without an exponent, always with a decimal point: 1.5, 1000.0.
std::string float_text(double value) {
  // NaN and the infinities are spelled out before formatting, and -inf keeps its sign.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char digits[400];
  // Fixed notation never uses an exponent, so 1e21 gives 22 digits followed by ".0". The 400-byte
  // buffer covers the longest fixed form of a double, the smallest subnormal at roughly 327
  // characters.
  auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
  std::string text(digits, end);
  // Whole values gain a point, so 1000 becomes "1000.0" and negative zero's "-0" becomes "-0.0".
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string quote_text(std::string_view text) { return quote(text, false); }
std::string quote_script_text(std::string_view text) { return quote(text, true); }

std::string describe_json_value(const Json& value) {
  using Type = Json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer:
      // Signed and unsigned storage both read as "integer", so -3 gives "integer `-3`".
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case Type::string:
      return "string " + quote_text(value.get_ref<const std::string&>());
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
    case Type::discarded:
      break;
  }
  // A discarded value leaves the switch and is described by this text.
  return "no value";
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

}  // namespace platform
