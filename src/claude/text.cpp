/*
 * Recognises the Unicode White_Space characters with a linear search of a fixed table, and strips
 * them from both ends of decoded UTF-32 text.
 */
#include "src/claude/text.hpp"

#include <algorithm>
#include <array>

namespace vellumora::claude {
namespace {

// The characters with the Unicode White_Space property.
constexpr std::array<char32_t, 25> WHITE_SPACE = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

}  // namespace

bool is_white_space(char32_t c) {
  return std::find(WHITE_SPACE.begin(), WHITE_SPACE.end(), c) != WHITE_SPACE.end();
}

// Returns a view into the caller's text, so that text must outlive the result; input made only of
// white space gives an empty view.
std::u32string_view trim_white_space(std::u32string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace vellumora::claude
