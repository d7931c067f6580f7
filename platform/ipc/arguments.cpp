#include "platform/ipc/command.hpp"

#include "platform/ipc/value_description.hpp"

namespace platform {

Result<const Json*> find_argument(std::string_view command, const InvokeBody& body,
                                  std::string_view key) {
  const auto* json = std::get_if<Json>(&body);
  if (json == nullptr) {
    return fail("command " + std::string(command) + " expected a value for key " +
                    std::string(key) + " but the IPC call used a bytes payload",
                "ipc");
  }
  if (!json->is_object()) return nullptr;
  auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

Result<const Json*> require_argument(std::string_view command, const InvokeBody& body,
                                     std::string_view key) {
  auto found = find_argument(command, body, key);
  if (found && *found == nullptr)
    return fail("command " + std::string(command) + " missing required key " + std::string(key), "ipc");
  return found;
}

std::string invalid_args(std::string_view key, std::string_view command,
                         std::string_view description) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += description;
  return text;
}

namespace {

constexpr std::string_view EXPECTED_UNSIGNED = "u64";
constexpr std::string_view EXPECTED_TEXT = "a string";

Error bad_argument(std::string_view command, std::string_view key, std::string_view description) {
  return Error{invalid_args(key, command, description), "ipc"};
}

// The value under `key`: null when not given, or the channel's bytes-payload failure.
Result<const Json*> given_value(std::string_view command, const InvokeBody& body, std::string_view key) {
  auto found = find_argument(command, body, key);
  if (!found) return std::unexpected(bad_argument(command, key, found.error().message));
  const Json* value = *found;
  return value == nullptr || value->is_null() ? nullptr : value;
}

}  // namespace

Result<std::optional<std::string>> read_text_argument(std::string_view command, const InvokeBody& body,
                                                      std::string_view key) {
  auto value = given_value(command, body, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value == nullptr) return std::nullopt;
  if (!(*value)->is_string())
    return std::unexpected(bad_argument(command, key, invalid_type(**value, EXPECTED_TEXT)));
  return (*value)->get<std::string>();
}

Result<std::optional<std::uint64_t>> read_unsigned_argument(std::string_view command,
                                                            const InvokeBody& body, std::string_view key) {
  auto value = given_value(command, body, key);
  if (!value) return std::unexpected(std::move(value.error()));
  const Json* json = *value;
  if (json == nullptr) return std::nullopt;
  if (json->is_number_unsigned()) return json->get<std::uint64_t>();
  if (json->is_number_integer()) {
    auto number = json->get<std::int64_t>();
    if (number >= 0) return static_cast<std::uint64_t>(number);
    return std::unexpected(bad_argument(command, key, invalid_value(*json, EXPECTED_UNSIGNED)));
  }
  // Fractions, exponents and integers beyond 64 bits arrive as floating point.
  return std::unexpected(bad_argument(command, key, invalid_type(*json, EXPECTED_UNSIGNED)));
}

}  // namespace platform
