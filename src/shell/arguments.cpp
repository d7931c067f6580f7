/*
 * Reads optional text and unsigned-integer command arguments from an invoke body. On a mismatch it
 * builds the channel's "invalid args" error, with a decoder-style description of the value it
 * found. given_value looks up the key and treats JSON null as absent, and the two readers then
 * check the value's type. describe_json_value and float_text produce the wording of those errors.
 */
#include "src/shell/arguments.hpp"

#include <charconv>
#include <cmath>

#include "src/shell/script_quote.hpp"

namespace vellumora {
namespace {

// The decoder's name for the unsigned integer it expects.
constexpr std::string_view EXPECTED_UNSIGNED = "u64";
constexpr std::string_view EXPECTED_TEXT = "a string";

// Shortest round-trip digits without an exponent, always with a decimal point: 1.5, 1000.0.
std::string float_text(double value) {
  // Special values are spelled out here because the ".0" rule below must not apply to them.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Large enough for any double in fixed notation: the largest finite value has 309 integer
  // digits, and the tiniest subnormal's shortest form stays well under 400 characters.
  char digits[400];
  auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
  std::string text(digits, end);
  // to_chars gives "1000" for 1000.0, so ".0" is appended; "1.5" already has a point and stays as
  // it is.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

platform::Error bad_argument(std::string_view command, std::string_view key,
                             std::string_view description) {
  return platform::Error{platform::invalid_args(key, command, description), "ipc"};
}

platform::Error invalid_type(std::string_view command, std::string_view key,
                             const platform::Json& value, std::string_view expected) {
  return bad_argument(command, key,
                      "invalid type: " + describe_json_value(value) + ", expected " +
                          std::string(expected));
}

// The value under `key`: null when not given, or the channel's bytes-payload failure.
platform::Result<const platform::Json*> given_value(std::string_view command,
                                                    const platform::InvokeBody& body,
                                                    std::string_view key) {
  auto found = platform::find_argument(command, body, key);
  if (!found) return std::unexpected(bad_argument(command, key, found.error().message));
  const platform::Json* value = *found;
  // A missing key (null pointer) and an explicit JSON null both become nullptr, so callers treat
  // them alike.
  return value == nullptr || value->is_null() ? nullptr : value;
}

}  // namespace

std::string describe_json_value(const platform::Json& value) {
  using Type = platform::Json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer:
      // Signed integers keep their sign: -3 gives "integer `-3`".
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
    // A discarded value falls through to the final "no value" text.
    case Type::discarded:
      break;
  }
  return "no value";
}

platform::Result<std::optional<std::string>> read_text_argument(std::string_view command,
                                                                const platform::InvokeBody& body,
                                                                std::string_view key) {
  auto value = given_value(command, body, key);
  if (!value) return std::unexpected(std::move(value.error()));
  // Absent or null gives none; any other non-string fails, e.g. 5 gives "invalid type: integer
  // `5`, expected a string".
  if (*value == nullptr) return std::nullopt;
  if (!(*value)->is_string()) return std::unexpected(invalid_type(command, key, **value, EXPECTED_TEXT));
  return (*value)->get<std::string>();
}

platform::Result<std::optional<std::uint64_t>> read_unsigned_argument(
    std::string_view command, const platform::InvokeBody& body, std::string_view key) {
  auto value = given_value(command, body, key);
  if (!value) return std::unexpected(std::move(value.error()));
  const platform::Json* json = *value;
  if (json == nullptr) return std::nullopt;
  // The parser stores non-negative JSON integers as unsigned, but a value built in code may hold a
  // signed one, which the next branch accepts when it is non-negative.
  if (json->is_number_unsigned()) return json->get<std::uint64_t>();
  if (json->is_number_integer()) {
    auto number = json->get<std::int64_t>();
    // A negative integer is an invalid value, not an invalid type: -1 gives "invalid value:
    // integer `-1`, expected u64".
    if (number >= 0) return static_cast<std::uint64_t>(number);
    return std::unexpected(bad_argument(
        command, key,
        "invalid value: " + describe_json_value(*json) + ", expected " + std::string(EXPECTED_UNSIGNED)));
  }
  // Fractions, exponents and integers beyond 64 bits arrive as floating point.
  return std::unexpected(invalid_type(command, key, *json, EXPECTED_UNSIGNED));
}

}  // namespace vellumora
