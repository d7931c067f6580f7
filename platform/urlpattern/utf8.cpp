/*
 * Finds the first or last code point of UTF-8 text by locating one character's bytes and decoding
 * only those; malformed bytes give nullopt.
 */
#include "platform/urlpattern/utf8.hpp"

#include "platform/core/utf8.hpp"

namespace platform::urlpattern {

std::optional<char32_t> first_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte gives the length, so 0xC3 means two bytes; substr clamps a length that runs past
  // the text's end.
  std::size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  auto decoded = utf8::decode(text.substr(0, len));
  if (!decoded || decoded->empty()) return std::nullopt;
  return (*decoded)[0];
}

std::optional<char32_t> last_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  auto decoded = utf8::decode(text.substr(start));
  if (!decoded || decoded->empty()) return std::nullopt;
  return decoded->back();
}

}  // namespace platform::urlpattern
