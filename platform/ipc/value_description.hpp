#pragma once
// How the command channel's JSON decoder describes what it found when a value does not fit.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/json.hpp"

namespace platform {

// Double-quoted, with \\ \" \0 \t \r \n, and \u{hex} for every other character that is not
// printable (Cc Cf Cs Co Cn Zl Zp Zs but the ASCII space) or that extends a grapheme cluster.
// Invalid UTF-8 reads as U+FFFD.
std::string quote_text(std::string_view text);

// The same literal, made safe as JavaScript source: a NUL right before a digit is written
// \u{0}, since JavaScript would read "\0" and the digit as one octal escape.
std::string quote_script_text(std::string_view text);

// null, boolean `true`, integer `-3`, floating point `1.5`, string "…", sequence, map.
std::string describe_json_value(const Json& value);

// "invalid type: <description>, expected <expected>"
std::string invalid_type(const Json& found, std::string_view expected);
// "invalid value: <description>, expected <expected>"
std::string invalid_value(const Json& found, std::string_view expected);
// "invalid length <n>, expected <expected>"
std::string invalid_length(std::size_t length, std::string_view expected);

}  // namespace platform
