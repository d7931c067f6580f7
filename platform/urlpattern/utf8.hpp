#pragma once
// UTF-8 <-> code points for the pattern machinery, which counts in code points.
#include <optional>
#include <string>
#include <string_view>

namespace platform::urlpattern {

// Nullopt when the text is not well-formed UTF-8 (surrogates and overlongs included).
std::optional<std::u32string> decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t cp);
std::string encode_utf8(std::u32string_view cps);

// First or last code point of well-formed UTF-8; nullopt when empty.
std::optional<char32_t> first_code_point(std::string_view text);
std::optional<char32_t> last_code_point(std::string_view text);

}  // namespace platform::urlpattern
