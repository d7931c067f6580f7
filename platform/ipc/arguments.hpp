#pragma once
// A command's name and arguments, and the one set of readers every command handler uses. Named
// arguments come from the JSON arguments object; beside a raw byte payload they travel in the
// headers. An absent key and a JSON null both read as none. A failure's message is the whole
// answer for the page: "invalid args `<key>` for command `<command>`: <description>".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace platform {

// JSON arguments, or the raw byte payload of an ArrayBuffer / Uint8Array.
using InvokeBody = std::variant<Json, std::vector<std::uint8_t>>;

struct CommandArguments {
  std::string name;  // the command, without its plugin prefix
  InvokeBody body = Json::object();
  // Named arguments that travel beside a raw byte payload (an object; empty for JSON arguments).
  Json headers = Json::object();
  // Set by the channel for arguments so large that freeing them would stall the thread that lets
  // them go (the main thread, for most handlers): they are handed to it instead. Copies and
  // the moved-from leave it unset.
  using Freer = void (*)(InvokeBody&&, Json&&);
  Freer free_elsewhere = nullptr;

  CommandArguments() = default;
  explicit CommandArguments(std::string name_, InvokeBody body_ = Json::object(), Json headers_ = Json::object())
      : name(std::move(name_)), body(std::move(body_)), headers(std::move(headers_)) {}
  CommandArguments(const CommandArguments& other) : name(other.name), body(other.body), headers(other.headers) {}
  CommandArguments(CommandArguments&& other) noexcept
      : name(std::move(other.name)),
        body(std::move(other.body)),
        headers(std::move(other.headers)),
        free_elsewhere(std::exchange(other.free_elsewhere, nullptr)) {}
  CommandArguments& operator=(const CommandArguments& other) { return *this = CommandArguments(other); }
  CommandArguments& operator=(CommandArguments&& other) noexcept {
    if (this == &other) return *this;
    CommandArguments old(std::move(*this));  // what this held goes the way it would have gone
    name = std::move(other.name);
    body = std::move(other.body);
    headers = std::move(other.headers);
    free_elsewhere = std::exchange(other.free_elsewhere, nullptr);
    return *this;
  }
  ~CommandArguments() {
    if (free_elsewhere) free_elsewhere(std::move(body), std::move(headers));
  }
};

// "invalid args `<key>` for command `<command>`: <description>"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view description);

namespace arguments {

// The value under `key` of the JSON arguments: none when the key is absent or the arguments are
// not an object. A byte payload has no keys: "command <command> expected a value for key <key>
// but the IPC call used a bytes payload" (not yet in the invalid-args form).
Result<const Json*> find(const CommandArguments& args, std::string_view key);

// The same for a key that must be given (JSON null counts as given): "command <command> missing
// required key <key>".
Result<const Json*> require(const CommandArguments& args, std::string_view key);

// The same, except that beside a byte payload with headers the key is looked up in the headers.
Result<const Json*> named(const CommandArguments& args, std::string_view key);

// The value under `key`, none when absent or null; failures in the invalid-args form.
Result<const Json*> present(const CommandArguments& args, std::string_view key);

// "... invalid type: <what was found>, expected <expected>"
Error wrong_type(const CommandArguments& args, std::string_view key, const Json& found, std::string_view expected);
// "... invalid value: <what was found>, expected <expected>"
Error wrong_value(const CommandArguments& args, std::string_view key, const Json& found, std::string_view expected);
// "... command <command> missing required key <key>"
Error missing(const CommandArguments& args, std::string_view key);
// "... <description>"
Error invalid(const CommandArguments& args, std::string_view key, std::string_view description);

Result<std::optional<std::string>> optional_text(const CommandArguments& args, std::string_view key);
Result<std::string> required_text(const CommandArguments& args, std::string_view key);
Result<bool> flag(const CommandArguments& args, std::string_view key, bool fallback);
// A finite number.
Result<std::optional<double>> optional_number(const CommandArguments& args, std::string_view key);
// A whole number within a 32-bit signed integer ("i32").
Result<std::optional<std::int32_t>> optional_int32(const CommandArguments& args, std::string_view key);
// A whole number from 0 to 2^64-1 ("u64").
Result<std::optional<std::uint64_t>> optional_unsigned(const CommandArguments& args, std::string_view key);
// The same text arguments in the file and path commands' words: "... expected a string", and
// "... expected a string, got nothing" when required. Read as `named` does.
Result<std::optional<std::string>> optional_string(const CommandArguments& args, std::string_view key);
Result<std::string> string(const CommandArguments& args, std::string_view key);
// The id of a resource a plugin handed out: "rid", required, read as `named` does.
Result<std::uint64_t> rid(const CommandArguments& args);

}  // namespace arguments
}  // namespace platform
