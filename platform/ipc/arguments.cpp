/*
 * Reads a command's named arguments and reports failures in the "invalid args `<key>` for command
 * `<command>`: …" form under the "args" domain. Lookup is layered: find and named locate the raw
 * Json, present turns absent or null into none and rewraps find's error, and the typed readers
 * check type and range on top of it. The required variants turn none into a missing-key error.
 * Readers built on present only consult the JSON body, while optional_string, string and rid go
 * through named and so also read the headers beside a byte payload.
 */
#include "platform/ipc/arguments.hpp"

#include <cmath>
#include <limits>

#include "platform/ipc/value_description.hpp"

namespace platform {

// Example: key "path", command "read" and description "expected a string" give "invalid args
// `path` for command `read`: expected a string".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view description) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += description;
  return text;
}

namespace arguments {
namespace {

// These texts follow "expected " in type and value messages. EXPECTED_RID is the exception: rid
// uses it as a whole description, adding ", got nothing" when the key is absent.
constexpr std::string_view EXPECTED_UNSIGNED = "u64";
constexpr std::string_view EXPECTED_INT32 = "i32";
constexpr std::string_view EXPECTED_TEXT = "a string";
constexpr std::string_view EXPECTED_RID = "expected a resource id";

}  // namespace

Result<const Json*> find(const CommandArguments& args, std::string_view key) {
  const auto* json = std::get_if<Json>(&args.body);
  if (json == nullptr) {
    return fail("command " + args.name + " expected a value for key " + std::string(key) +
                    " but the IPC call used a bytes payload",
                "args");
  }
  // A JSON array or scalar body has no keys, so every lookup on it reads as absent rather than
  // failing.
  if (!json->is_object()) return nullptr;
  auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

Result<const Json*> require(const CommandArguments& args, std::string_view key) {
  auto found = find(args, key);
  // Only a found-but-absent result becomes the missing-key error. A bytes-payload failure from
  // find passes through unchanged, and a key holding JSON null counts as given.
  if (found && *found == nullptr)
    return fail("command " + args.name + " missing required key " + std::string(key), "args");
  return found;
}

Result<const Json*> named(const CommandArguments& args, std::string_view key) {
  // A bare byte payload, with no named arguments, has no keys at all.
  if (!std::holds_alternative<std::vector<std::uint8_t>>(args.body) || args.headers.empty()) return find(args, key);
  // Reached only for a byte body with non-empty headers. The lookup then goes to the headers
  // alone.
  auto it = args.headers.find(key);
  return it == args.headers.end() ? nullptr : &*it;
}

Error invalid(const CommandArguments& args, std::string_view key, std::string_view description) {
  return Error{invalid_args(key, args.name, description), "args"};
}

Result<const Json*> present(const CommandArguments& args, std::string_view key) {
  auto found = find(args, key);
  // Rewraps find's bytes-payload error into the invalid-args form. Because present uses find and
  // not named, readers built on it never look in the headers.
  if (!found) return std::unexpected(invalid(args, key, found.error().message));
  // Absent and null both collapse to nullptr, so the optional readers return none for either.
  if (*found == nullptr || (*found)->is_null()) return nullptr;
  return *found;
}

Error wrong_type(const CommandArguments& args, std::string_view key, const Json& found, std::string_view expected) {
  return invalid(args, key, invalid_type(found, expected));
}

Error wrong_value(const CommandArguments& args, std::string_view key, const Json& found, std::string_view expected) {
  return invalid(args, key, invalid_value(found, expected));
}

Error missing(const CommandArguments& args, std::string_view key) {
  return invalid(args, key, "command " + args.name + " missing required key " + std::string(key));
}

Result<std::optional<std::string>> optional_text(const CommandArguments& args, std::string_view key) {
  auto value = present(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value == nullptr) return std::nullopt;
  if (!(*value)->is_string()) return std::unexpected(wrong_type(args, key, **value, EXPECTED_TEXT));
  return (*value)->get<std::string>();
}

Result<std::string> required_text(const CommandArguments& args, std::string_view key) {
  auto value = optional_text(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  // An absent key and a JSON null both end here as the missing-key error, since optional_text maps
  // both to none.
  if (!*value) return std::unexpected(missing(args, key));
  return std::move(**value);
}

Result<bool> flag(const CommandArguments& args, std::string_view key, bool fallback) {
  auto value = present(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  // Absent or null yields the caller's fallback. Any non-boolean, including 0 or the string
  // "true", is a type error.
  if (*value == nullptr) return fallback;
  if (!(*value)->is_boolean()) return std::unexpected(wrong_type(args, key, **value, "a boolean"));
  return (*value)->get<bool>();
}

Result<std::optional<double>> optional_number(const CommandArguments& args, std::string_view key) {
  auto value = present(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value == nullptr) return std::optional<double>{};
  // is_number accepts integers too, so 3 reads as 3.0. The finiteness test rejects infinities and
  // NaN, reporting them as the wrong type.
  if (!(*value)->is_number() || !std::isfinite((*value)->get<double>()))
    return std::unexpected(wrong_type(args, key, **value, "a number"));
  return (*value)->get<double>();
}

Result<std::optional<std::int32_t>> optional_int32(const CommandArguments& args, std::string_view key) {
  auto value = present(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value == nullptr) return std::optional<std::int32_t>{};
  const Json& v = **value;
  constexpr auto low = std::numeric_limits<std::int32_t>::min();
  constexpr auto high = std::numeric_limits<std::int32_t>::max();
  // Non-negative integers are checked here against the upper bound: 2147483647 passes, while
  // 2147483648 falls through to the type error.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::uint64_t(high))
    return static_cast<std::int32_t>(v.get<std::uint64_t>());
  // Excluding unsigned values keeps large ones out of the int64 read, where they would wrap. For
  // example, -5 returns -5 and -2147483649 fails. A float such as 1.0 matches neither branch and
  // is reported as "floating point `1.0`".
  if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= low && v.get<std::int64_t>() <= high)
    return static_cast<std::int32_t>(v.get<std::int64_t>());
  return std::unexpected(wrong_type(args, key, v, EXPECTED_INT32));
}

Result<std::optional<std::uint64_t>> optional_unsigned(const CommandArguments& args, std::string_view key) {
  auto value = present(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  const Json* json = *value;
  if (json == nullptr) return std::nullopt;
  if (json->is_number_unsigned()) return json->get<std::uint64_t>();
  if (json->is_number_integer()) {
    auto number = json->get<std::int64_t>();
    // A negative integer is the right type but out of range, so it is an invalid value: -1 gives
    // "invalid value: integer `-1`, expected u64".
    if (number >= 0) return static_cast<std::uint64_t>(number);
    return std::unexpected(wrong_value(args, key, *json, EXPECTED_UNSIGNED));
  }
  // Fractions, exponents and integers beyond 64 bits arrive as floating point.
  return std::unexpected(wrong_type(args, key, *json, EXPECTED_UNSIGNED));
}

Result<std::optional<std::string>> optional_string(const CommandArguments& args, std::string_view key) {
  auto value = named(args, key);
  // The message is kept as it is, so a bytes-payload failure from named is not rewrapped in the
  // invalid-args form; only the domain becomes "args".
  if (!value) return std::unexpected(Error{value.error().message, "args"});
  if (*value == nullptr || (*value)->is_null()) return std::nullopt;
  if (!(*value)->is_string()) return std::unexpected(invalid(args, key, "expected a string"));
  return (*value)->get<std::string>();
}

Result<std::string> string(const CommandArguments& args, std::string_view key) {
  auto value = optional_string(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  // Absent and null both reach here, since optional_string maps both to none.
  if (!*value) return std::unexpected(invalid(args, key, "expected a string, got nothing"));
  return std::move(**value);
}

Result<std::uint64_t> rid(const CommandArguments& args) {
  auto value = named(args, "rid");
  if (!value) return std::unexpected(Error{value.error().message, "args"});
  // For absent or null the text reads "invalid args `rid` for command `<command>`: expected a
  // resource id, got nothing".
  if (*value == nullptr || (*value)->is_null())
    return std::unexpected(Error{invalid_args("rid", args.name, std::string(EXPECTED_RID) + ", got nothing"), "args"});
  // Only a value stored as unsigned is accepted, so negative integers and any floating-point
  // value, even 1.0, are rejected.
  if (!(*value)->is_number_unsigned()) return std::unexpected(Error{invalid_args("rid", args.name, EXPECTED_RID), "args"});
  return (*value)->get<std::uint64_t>();
}

}  // namespace arguments
}  // namespace platform
