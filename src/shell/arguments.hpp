#pragma once
// Named arguments of the desktop commands, read by the command channel's rules. A failure's
// message is the whole answer for the page: "invalid args `key` for command `name`: ...".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/ipc/command.hpp"

namespace vellumora {

// None when the key is absent, JSON null, or the arguments are not an object.
platform::Result<std::optional<std::string>> read_text_argument(std::string_view command,
                                                                const platform::InvokeBody& body,
                                                                std::string_view key);
platform::Result<std::optional<std::uint64_t>> read_unsigned_argument(
    std::string_view command, const platform::InvokeBody& body, std::string_view key);

// How the JSON decoder names a value it found: "integer `5`", "string \"a\"", "map", ...
std::string describe_json_value(const platform::Json& value);

}  // namespace vellumora
