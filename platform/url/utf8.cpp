/*
 * Validates UTF-8 and replaces ill-formed bytes with U+FFFD. valid_sequence checks one sequence
 * against the ranges allowed for its lead byte, and on failure reports how many bytes form the
 * maximal subpart. is_valid_utf8 stops at the first failure, while scrub_utf8 emits one
 * replacement per subpart and resumes after it.
 */
#include "platform/url/utf8.hpp"

#include <cstddef>

namespace platform::url {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence at text[i], or 0 when the bytes there are invalid; in that case
// `*bad` receives the length of the maximal subpart to replace.
std::size_t valid_sequence(std::string_view text, std::size_t i, std::size_t* bad) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  // C0, C1 and F5–FF never lead. E0 and F0 raise the second-byte floor against overlong forms, ED
  // caps it below surrogates, and F4 caps it at U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    *bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= needed; ++k) {
    // A sequence cut off by the end counts as one subpart of the bytes seen, so a final "E2 82"
    // becomes a single U+FFFD.
    if (i + k >= text.size()) {
      *bad = k;
      return 0;
    }
    const auto byte = static_cast<unsigned char>(text[i + k]);
    if (byte < lower || byte > upper) {
      *bad = k;
      return 0;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = valid_sequence(text, i, &bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string scrub_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bad = 0;
    const std::size_t len = valid_sequence(text, i, &bad);
    if (len == 0) {
      out += kReplacement;
      // "E0 80" gives two replacements: 80 is below E0's floor A0, so only E0 is consumed, and
      // then 80 on its own cannot lead.
      i += bad;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace platform::url
