/*
 * Compiles label patterns into a sequence of code points. Both wildcards are encoded above
 * U+10FFFF, so no decoded character can equal them. Labels are matched against that sequence, or
 * by byte comparison when the pattern has no wildcard.
 */
#include "platform/acl/label_pattern.hpp"

#include <cstddef>
#include <optional>

#include "platform/core/utf8.hpp"

namespace platform::acl {
namespace {

constexpr char32_t ANY_RUN = 0x110000;
constexpr char32_t ANY_ONE = 0x110001;

}  // namespace

Result<LabelPattern> compile_label_pattern(std::string_view text) {
  if (text.empty()) return fail("label pattern is empty", "acl");
  auto decoded = utf8::decode(text);
  if (!decoded) return fail("label pattern is not valid UTF-8", "acl");

  // literal starts true and stays so only when no "*" or "?" appears; "a**b?" compiles to a, run,
  // b, one.
  LabelPattern pattern{std::string(text), {}, true};
  pattern.program.reserve(decoded->size());
  for (char32_t c : *decoded) {
    if (c == U'*') {
      pattern.literal = false;
      // A run of stars means the same as one.
      if (pattern.program.empty() || pattern.program.back() != ANY_RUN) {
        pattern.program.push_back(ANY_RUN);
      }
    } else if (c == U'?') {
      pattern.literal = false;
      pattern.program.push_back(ANY_ONE);
    } else {
      pattern.program.push_back(c);
    }
  }
  return pattern;
}

bool matches(const LabelPattern& pattern, std::string_view label) {
  if (pattern.literal) return label == pattern.text;
  const auto decoded = utf8::decode(label);
  if (!decoded) return false;
  const std::u32string& subject = *decoded;
  const std::vector<char32_t>& program = pattern.program;

  // Greedy scan that backtracks only to the latest star: no recursion, O(pattern × label).
  std::size_t p = 0;
  std::size_t s = 0;
  std::optional<std::size_t> star;
  std::size_t resume = 0;
  while (s < subject.size()) {
    if (p < program.size() && program[p] == ANY_RUN) {
      star = p++;
      resume = s;
    } else if (p < program.size() && (program[p] == ANY_ONE || program[p] == subject[s])) {
      ++p;
      ++s;
    } else if (star) {
      // Lets the latest star absorb one more character and retries from just after it. For
      // example, "*b" against "abb" first matches the middle b, fails at the end, then matches the
      // last b.
      p = *star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (p < program.size() && program[p] == ANY_RUN) ++p;
  return p == program.size();
}

}  // namespace platform::acl
