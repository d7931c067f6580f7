#include "platform/acl/label_pattern.hpp"

#include <cstddef>
#include <optional>

namespace platform::acl {
namespace {

constexpr char32_t kAnyRun = 0x110000;
constexpr char32_t kAnyOne = 0x110001;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::vector<char32_t>> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // Sequence length, payload bits of the lead byte, smallest value the length may encode.
    struct Form {
      std::size_t length;
      unsigned char mask;
      char32_t minimum;
    };
    Form form{};
    if (lead >= 0xC2 && lead <= 0xDF) {
      form = {2, 0x1F, 0x80};
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      form = {3, 0x0F, 0x800};
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      form = {4, 0x07, 0x10000};
    } else {
      return std::nullopt;
    }
    const std::size_t length = form.length;
    const char32_t minimum = form.minimum;
    char32_t value = lead & form.mask;
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return std::nullopt;
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

}  // namespace

Result<LabelPattern> compile_label_pattern(std::string_view text) {
  if (text.empty()) return fail("label pattern is empty", "acl");
  auto decoded = decode_utf8(text);
  if (!decoded) return fail("label pattern is not valid UTF-8", "acl");

  LabelPattern pattern{std::string(text), {}, true};
  pattern.program.reserve(decoded->size());
  for (char32_t c : *decoded) {
    if (c == U'*') {
      pattern.literal = false;
      // A run of stars means the same as one.
      if (pattern.program.empty() || pattern.program.back() != kAnyRun) {
        pattern.program.push_back(kAnyRun);
      }
    } else if (c == U'?') {
      pattern.literal = false;
      pattern.program.push_back(kAnyOne);
    } else {
      pattern.program.push_back(c);
    }
  }
  return pattern;
}

bool matches(const LabelPattern& pattern, std::string_view label) {
  if (pattern.literal) return label == pattern.text;
  const auto decoded = decode_utf8(label);
  if (!decoded) return false;
  const std::vector<char32_t>& subject = *decoded;
  const std::vector<char32_t>& program = pattern.program;

  // Greedy scan that backtracks only to the latest star: no recursion, O(pattern × label).
  std::size_t p = 0;
  std::size_t s = 0;
  std::optional<std::size_t> star;
  std::size_t resume = 0;
  while (s < subject.size()) {
    if (p < program.size() && program[p] == kAnyRun) {
      star = p++;
      resume = s;
    } else if (p < program.size() && (program[p] == kAnyOne || program[p] == subject[s])) {
      ++p;
      ++s;
    } else if (star) {
      p = *star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (p < program.size() && program[p] == kAnyRun) ++p;
  return p == program.size();
}

}  // namespace platform::acl
