#pragma once
// Typed readers of a command's named JSON arguments for the facilities and plugins, on top of
// the channel's own readers. An absent key and a JSON null both read as none; a value of the
// wrong type is an error in the channel's "invalid args `<key>` for command `<command>`: ..."
// form.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/ipc/command.hpp"
#include "platform/ipc/value_description.hpp"

namespace platform::arguments {

inline Result<const Json*> present(const CommandRequest& request, std::string_view key) {
  auto found = find_argument(request.name, request.body, key);
  if (!found) return fail(invalid_args(key, request.name, found.error().message), "ipc");
  if (*found == nullptr || (*found)->is_null()) return nullptr;
  return *found;
}

// "invalid args `<key>` for command `<command>`: invalid type: <what was found>, expected <expected>"
inline Error wrong_type(const CommandRequest& request, std::string_view key, const Json& found,
                        std::string_view expected) {
  return Error{invalid_args(key, request.name, invalid_type(found, expected)), "ipc"};
}

// "... invalid value: <what was found>, expected <expected>"
inline Error wrong_value(const CommandRequest& request, std::string_view key, const Json& found,
                         std::string_view expected) {
  return Error{invalid_args(key, request.name, invalid_value(found, expected)), "ipc"};
}

inline Error missing(const CommandRequest& request, std::string_view key) {
  return Error{invalid_args(key, request.name,
                            "command " + request.name + " missing required key " + std::string(key)),
               "ipc"};
}

inline Result<std::optional<std::string>> optional_text(const CommandRequest& request, std::string_view key) {
  return read_text_argument(request.name, request.body, key);
}

inline Result<std::string> required_text(const CommandRequest& request, std::string_view key) {
  auto value = optional_text(request, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::unexpected(missing(request, key));
  return std::move(**value);
}

inline Result<bool> flag(const CommandRequest& request, std::string_view key, bool fallback) {
  auto value = present(request, key);
  if (!value) return std::unexpected(value.error());
  if (*value == nullptr) return fallback;
  if (!(*value)->is_boolean()) return std::unexpected(wrong_type(request, key, **value, "a boolean"));
  return (*value)->get<bool>();
}

inline Result<std::optional<double>> optional_number(const CommandRequest& request, std::string_view key) {
  auto value = present(request, key);
  if (!value) return std::unexpected(value.error());
  if (*value == nullptr) return std::optional<double>{};
  if (!(*value)->is_number() || !std::isfinite((*value)->get<double>()))
    return std::unexpected(wrong_type(request, key, **value, "a number"));
  return (*value)->get<double>();
}

// A whole number within a 32-bit signed integer.
inline Result<std::optional<std::int32_t>> optional_int32(const CommandRequest& request, std::string_view key) {
  auto value = present(request, key);
  if (!value) return std::unexpected(value.error());
  if (*value == nullptr) return std::optional<std::int32_t>{};
  const Json& v = **value;
  auto fits = [](auto n) {
    return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
  };
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max())
    return static_cast<std::int32_t>(v.get<std::uint64_t>());
  if (v.is_number_integer() && !v.is_number_unsigned() && fits(v.get<std::int64_t>()))
    return static_cast<std::int32_t>(v.get<std::int64_t>());
  return std::unexpected(wrong_type(request, key, v, "i32"));
}

// Answers the request with the error's message.
inline void reject(CommandRequest& request, const Error& error) { request.reply.reject(Json(error.message)); }

}  // namespace platform::arguments
