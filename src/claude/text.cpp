#include "src/claude/text.hpp"

#include <algorithm>
#include <array>

namespace vellumora::claude {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The characters with the Unicode White_Space property.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

// Walks the bytes with the well-formedness table of the Unicode Standard (Table 3-7): a lead
// byte fixes how many continuation bytes follow and the range the first of them must fall in.
// A byte that breaks a sequence ends it as one replacement and is then read afresh.
template <class Emit>
bool decode(std::string_view bytes, Emit&& emit) {
  bool valid = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      emit(static_cast<char32_t>(lead));
      ++i;
      continue;
    }
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      code = lead & 0x0F;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      code = lead & 0x07;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      valid = false;
      emit(kReplacement);
      ++i;
      continue;
    }
    ++i;
    int seen = 0;
    while (seen < needed && i < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i]);
      if (next < lower || next > upper) break;
      code = (code << 6) | (next & 0x3F);
      lower = 0x80;
      upper = 0xBF;
      ++seen;
      ++i;
    }
    if (seen == needed) {
      emit(code);
    } else {
      valid = false;
      emit(kReplacement);
    }
  }
  return valid;
}

}  // namespace

std::u32string decode_utf8_lenient(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  decode(bytes, [&](char32_t c) { text.push_back(c); });
  return text;
}

bool is_valid_utf8(std::string_view bytes) {
  return decode(bytes, [](char32_t) {});
}

std::string encode_utf8(std::u32string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return bytes;
}

bool is_white_space(char32_t c) {
  return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), c) != kWhiteSpace.end();
}

std::u32string_view trim_white_space(std::u32string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace vellumora::claude
