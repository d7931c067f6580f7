#pragma once
// Unicode text as Claude Code's outputs and our environment give it to us.
#include <cstddef>
#include <string>
#include <string_view>

namespace vellumora::claude {

bool is_white_space(char32_t c);
// Without White_Space characters at either end.
std::u32string_view trim_white_space(std::u32string_view text);

}  // namespace vellumora::claude
