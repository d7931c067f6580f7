#pragma once
// The first and last code points of a text, which the pattern machinery needs at its edges.
#include <optional>
#include <string_view>

namespace platform::urlpattern {

// First or last code point of well-formed UTF-8; nullopt when empty.
std::optional<char32_t> first_code_point(std::string_view text);
std::optional<char32_t> last_code_point(std::string_view text);

}  // namespace platform::urlpattern
