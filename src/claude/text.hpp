#pragma once
// Unicode text as Claude Code's outputs and our environment give it to us.
#include <cstddef>
#include <string>
#include <string_view>

namespace vellumora::claude {

// Each maximal subpart of an ill-formed sequence becomes one U+FFFD, as the Unicode Standard
// recommends for UTF-8 decoders.
std::u32string decode_utf8_lenient(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
std::string encode_utf8(std::u32string_view text);

bool is_white_space(char32_t c);
// Without White_Space characters at either end.
std::u32string_view trim_white_space(std::u32string_view text);

}  // namespace vellumora::claude
