#pragma once
// Splits pattern text into tokens. The constructor-string parser runs it leniently (bad
// characters become invalid-char tokens); the pattern parser runs it strictly.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::urlpattern {

enum class TokenType {
  open,            // {
  close,           // }
  regexp,          // (...)
  name,            // :name
  character,       // a plain code point
  escaped_char,    // \x
  other_modifier,  // ? or +
  asterisk,        // *
  end,
  invalid_char,    // lenient policy only
};

enum class TokenizePolicy { strict, lenient };

struct Token {
  TokenType type = TokenType::end;
  std::size_t index = 0;  // code-point offset of the token in the input
  std::string value;      // UTF-8
};

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

// Names follow JavaScript identifiers: ID_Start/ID_Continue plus $ _ (and ZWNJ/ZWJ after the first).
bool is_valid_name_code_point(char32_t cp, bool first);

}  // namespace platform::urlpattern
